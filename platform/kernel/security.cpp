// Security descriptors from security-descriptor strings. The stand-in keeps
// one property: whether the protected DACL grants access to the owner only,
// which CreateFileW applies to a file it creates (no permissions for group
// and others). The string is checked for its form: "D:", the DACL flags,
// then entries "(type;flags;rights;object;inherit;trustee)".
#include "file_shared.h"
#include "internal/plat.h"

#include <cstring>
#include <string>

namespace {

// The block behind the PSECURITY_DESCRIPTOR that the conversion function hands out. It holds none
// of the string's entries, only the verdict Parse reached, so it is useful solely to
// OwnerOnlyDescriptor.
struct Descriptor {
    char magic[4]; // "SDsc"
    BOOL ownerOnly;
};

// Writes *ownerOnly only on success. "D:P(A;;FA;;;OW)" yields true; adding "(A;;FR;;;WD)" still
// parses but yields false, and so does a bare "D:", which has no entries.
bool Parse(const std::u16string& s, bool* ownerOnly) {
    if (s.compare(0, 2, u"D:") != 0) return false;
    size_t i = 2;
    bool isProtected = false;
    while (i < s.size() && s[i] != u'(') {
        if (s[i] == u'P') isProtected = true;
        else if (s.compare(i, 2, u"AI") == 0 || s.compare(i, 2, u"AR") == 0) ++i;
        else return false;
        ++i;
    }
    int entries = 0;
    bool onlyOwner = true;
    while (i < s.size()) {
        if (s[i] != u'(') return false;
        size_t close = s.find(u')', i);
        if (close == std::u16string::npos) return false;
        std::u16string ace = s.substr(i + 1, close - i - 1);
        std::u16string parts[6];
        size_t from = 0;
        for (int p = 0; p < 6; ++p) {
            size_t semi = ace.find(u';', from);
            // Enforces exactly six fields: the first five must end in a semicolon and the sixth
            // must not contain one, so the search has to fail at p == 5 and only there.
            if ((semi == std::u16string::npos) != (p == 5)) return false;
            parts[p] = ace.substr(from, semi == std::u16string::npos ? std::u16string::npos : semi - from);
            from = semi + 1;
        }
        if (parts[0] != u"A" && parts[0] != u"D") return false;
        // One entry that is not an allow entry for OW or CO clears the flag for the whole list;
        // nothing sets it again.
        if (parts[0] != u"A" || (parts[5] != u"OW" && parts[5] != u"CO")) onlyOwner = false;
        ++entries;
        i = close + 1;
    }
    *ownerOnly = isProtected && entries > 0 && onlyOwner;
    return true;
}

} // namespace

namespace plat {

// Checks the tag before trusting the flag; null gives false, but a non-null pointer must have at
// least a Descriptor's worth of readable memory.
bool OwnerOnlyDescriptor(const void* descriptor) {
    const Descriptor* d = static_cast<const Descriptor*>(descriptor);
    return d && memcmp(d->magic, "SDsc", 4) == 0 && d->ownerOnly;
}

} // namespace plat

WINBASEAPI BOOL WINAPI ConvertStringSecurityDescriptorToSecurityDescriptorW(LPCWSTR StringSecurityDescriptor,
                                                                          DWORD StringSDRevision,
                                                                          PSECURITY_DESCRIPTOR* SecurityDescriptor,
                                                                          PULONG SecurityDescriptorSize) {
    PLAT_FAULT_POINT(FALSE);
    bool ownerOnly = false;
    if (!StringSecurityDescriptor || !SecurityDescriptor || StringSDRevision != SDDL_REVISION_1 ||
        !Parse(StringSecurityDescriptor, &ownerOnly)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Ownership passes to the caller, who releases the block with LocalFree.
    Descriptor* d = static_cast<Descriptor*>(LocalAlloc(LMEM_FIXED, sizeof(Descriptor)));
    if (!d) return FALSE;
    memcpy(d->magic, "SDsc", 4);
    d->ownerOnly = ownerOnly;
    *SecurityDescriptor = d;
    if (SecurityDescriptorSize) *SecurityDescriptorSize = sizeof(Descriptor);
    return TRUE;
}
