// String objects: STROBJ records of the positioned glyphs of one text call,
// the whole array in pgp when it is one batch, and their enumeration in
// batches (STROBJ_vEnumStart, STROBJ_bEnum) as the engine hands them to a
// driver. Not here: laying the glyphs out (gdi/text.cpp).
#include "internal/engfont.h"
#include "internal/engobjects.h"
#include "internal/plat.h"

#include <cstddef>
#include <new>
#include <type_traits>

namespace {

struct StringRecord {
    STROBJ so; // what the driver sees; first, so that a STROBJ* leads back here
    static constexpr plat::EngineKind kKind = plat::EngineKind::String;
    std::vector<GLYPHPOS> glyphs;
    std::u16string text;
    size_t next = 0; // the first glyph of the next batch
    plat::EngineLiveToken live;
};
static_assert(std::is_standard_layout<StringRecord>::value, "StringRecord: offsetof must be meaningful");
static_assert(offsetof(StringRecord, so) == 0, "StringRecord: the STROBJ comes first");

} // namespace

namespace plat {

STROBJ* CreateStringObject(StringRealization r) {
    std::shared_ptr<StringRecord> s;
    try {
        s = std::make_shared<StringRecord>();
        s->glyphs = std::move(r.glyphs);
        s->text = std::move(r.text);
        s->text.resize(s->glyphs.size()); // a character per glyph, and the terminator behind them
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    STROBJ& so = s->so;
    so = STROBJ{};
    so.cGlyphs = (ULONG)s->glyphs.size();
    so.flAccel = r.accel;
    so.ulCharInc = r.charInc;
    so.rclBkGround = r.background;
    so.pgp = !s->glyphs.empty() && s->glyphs.size() <= kStringBatch ? s->glyphs.data() : nullptr;
    so.pwszOrg = &s->text[0];
    STROBJ* pstro = &s->so;
    if (!AddEngineRecord(StringRecord::kKind, std::move(s), pstro)) return nullptr;
    return pstro;
}

void DeleteStringObject(STROBJ* pstro) {
    if (pstro) RemoveEngineAddress(pstro, StringRecord::kKind);
}

} // namespace plat

WINBASEAPI void WINAPI STROBJ_vEnumStart(STROBJ* pstro) {
    std::shared_ptr<StringRecord> s = plat::LookupEngineAt<StringRecord>(pstro);
    if (s) s->next = 0;
}

WINBASEAPI BOOL WINAPI STROBJ_bEnum(STROBJ* pstro, ULONG* pc, PGLYPHPOS* ppgpos) {
    if (pc) *pc = 0;
    if (ppgpos) *ppgpos = nullptr;
    std::shared_ptr<StringRecord> s = plat::LookupEngineAt<StringRecord>(pstro);
    if (!s || !pc || !ppgpos) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    size_t left = s->glyphs.size() - s->next;
    size_t batch = left < plat::kStringBatch ? left : plat::kStringBatch;
    if (!batch) return FALSE;
    *pc = (ULONG)batch;
    *ppgpos = s->glyphs.data() + s->next;
    s->next += batch;
    return s->next < s->glyphs.size() ? TRUE : FALSE;
}
