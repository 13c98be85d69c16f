// What the document-event tests share: the user-interface library loaded
// from the driver directory and called through its export, a printer of the
// colour sample model, and a job device context whose escape callback plays
// the renderer: it answers the private escapes as the rendering library does
// and records every escape in order.
#pragma once

#include "cddd_handle.h"
#include "cdm_defaults.h"
#include "ddm_access.h"
#include "ddm_ids.h"
#include "docevent_escape.h"
#include "docevent_seam.h"
#include "fax_address.h"
#include "form_papers.h"
#include "mrltest.h"
#include "mrltest_printers.h"
#include "nondev.h"
#include "pd_chunks.h"
#include "pd_record.h"
#include "resource_lib.h"
#include "tolm_head.h"
#include "trv_records.h"

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace doceventtest {

using namespace mrltest;

// One escape the renderer received.
struct Sent {
    int code;
    std::string in; // the input bytes
    int cbOut;
};

// The renderer's side of the escapes.
struct FakeRenderer {
    TRVDEVMODE dm{};
    DWORD isFax = 0;
    DWORD emfState = 0;
    BYTE escapeState[DOCEVENT_PESCAPE_STATUS_SIZE] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 1, 0, 0, 0};
    std::set<int> failing; // codes answered -1
    std::map<int, int> answered; // codes answered this many more times, then -1
    std::vector<Sent> sent;

    static int Escape(void* context, int code, int cbIn, const void* in, int cbOut, void* out) {
        auto* r = static_cast<FakeRenderer*>(context);
        r->sent.push_back({code, std::string(static_cast<const char*>(in), in ? (size_t)cbIn : 0), cbOut});
        if (r->failing.count(code)) return -1;
        auto left = r->answered.find(code);
        if (left != r->answered.end() && left->second-- <= 0) return -1;
        switch (code) {
        case ESC_GetDevMode:
            if (cbOut != (int)sizeof r->dm) return -1;
            memcpy(out, &r->dm, sizeof r->dm);
            return 1;
        case ESC_SetDevMode:
            if (cbIn != (int)sizeof r->dm) return -1;
            memcpy(&r->dm, in, sizeof r->dm);
            return 1;
        case ESC_GetPEscapeStatus:
            if (cbOut != (int)sizeof r->escapeState) return -1;
            memcpy(out, r->escapeState, sizeof r->escapeState);
            return 1;
        case ESC_GetIsFax:
            if (cbOut < 4) return 0;
            memcpy(out, &r->isFax, 4);
            return 1;
        case ESC_Query_EMFSpool:
            if (cbOut != 4) return -1;
            memcpy(out, &r->emfState, 4);
            return 1;
        case ESC_SetFaxAddressInfo:
            return cbIn > 0 ? 1 : 0; // an empty blob is refused
        case ESC_SetJCLHeader:
            return cbIn > 15 ? 1 : -1;
        case ESC_SetAppMargin:
            return cbIn == (int)sizeof(AppMarginInfo) ? 1 : -1;
        default:
            return docevent_EscapeName(code) ? 1 : 0;
        }
    }

    std::vector<int> Codes() const {
        std::vector<int> codes;
        for (const Sent& s : sent) codes.push_back(s.code);
        return codes;
    }
    // The input of the first escape of that code after position `from`.
    const Sent* Find(int code, size_t from = 0) const {
        for (size_t i = from; i < sent.size(); ++i)
            if (sent[i].code == code) return &sent[i];
        return nullptr;
    }
};

inline std::vector<std::string> Names(const std::vector<int>& codes) {
    std::vector<std::string> names;
    for (int c : codes) names.push_back(docevent_EscapeName(c) ? docevent_EscapeName(c) : std::to_string(c));
    return names;
}

inline WORD Word(const std::string& bytes, size_t at) { return rec_GetWord(bytes.data() + at); }
inline DWORD Dword(const std::string& bytes, size_t at) { return rec_GetDword(bytes.data() + at); }

class DocEventTest : public RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        ASSERT_TRUE(LinkDriverDirectory());
        props_ = LoadLibraryW(PLAT_DRIVER_DIRECTORY u"\\mrlprops.dll");
        ASSERT_NE(props_, nullptr) << plat_ErrorName(GetLastError());
        event_ = reinterpret_cast<PFN_DrvDocumentEvent>(GetProcAddress(props_, "DrvDocumentEvent"));
        ASSERT_NE(event_, nullptr);
        // The test's own settings access, bound as the rendering library binds it.
        binding_ = LoadLibraryW(PLAT_DRIVER_DIRECTORY u"\\mrlrender.dll");
        ASSERT_NE(binding_, nullptr);
        resource_startToUse(binding_, nullptr);
        ASSERT_EQ(ddm_AccessInit(binding_), 1);
        printer_ = Install(u"MRL DocEvent Printer", true);
        ASSERT_NE(printer_, nullptr);
        renderer_.dm = defaults_;
        hdc_ = plat_GdiCreateEscapeDC(&FakeRenderer::Escape, &renderer_);
        ASSERT_NE(hdc_, nullptr);
    }
    void TearDown() override {
        plat_ClearFaults();
        if (hdc_) DeleteDC(hdc_);
        if (event_)
            for (HANDLE p : contexts_) event_(p, nullptr, DOCUMENTEVENT_DELETEDC, 0, nullptr, 0, nullptr);
        for (HANDLE h : printers_) ClosePrinter(h);
        if (binding_) {
            ddm_AccessEnd();
            resource_finishToUse();
            FreeLibrary(binding_);
        }
        if (props_) FreeLibrary(props_);
        RootTest::TearDown();
    }

    // Installs a printer of the colour model; with a DEVMODE (the model's
    // default, also kept as defaults_) or without one.
    HANDLE Install(const char16_t* name, bool withDevmode) {
        TestPrinter tp;
        tp.name = name;
        tp.dataFile = MRLTEST_COLOR_MODEL;
        HANDLE h = InstallTestPrinter(tp);
        if (!h || !withDevmode) {
            if (h) printers_.push_back(h);
            return h;
        }
        CdddHandle* cddd = cddd_Open(h);
        EXPECT_NE(cddd, nullptr);
        if (!cddd) return nullptr;
        EXPECT_EQ(cdm_SetDefaultDevmode(cddd, &defaults_, &printerData_, name), 1);
        slotSize_ = tolm_bufferSizeHead(cddd->main, cddd->companion);
        cddd_Close(cddd);
        ClosePrinter(h);
        tp.devMode = &defaults_.dmPublic;
        h = InstallTestPrinter(tp);
        if (h) printers_.push_back(h);
        return h;
    }

    // One event; the contexts made and deleted are counted, so that the
    // test ends with every record gone.
    int Event(int event, HDC hdc, ULONG cbIn, PVOID in, ULONG cbOut, PVOID out, HANDLE printer = nullptr) {
        HANDLE p = printer ? printer : printer_;
        int answer = event_(p, hdc, event, cbIn, in, cbOut, out);
        if (event == DOCUMENTEVENT_CREATEDCPRE && answer == 1) contexts_.push_back(p);
        if (event == DOCUMENTEVENT_DELETEDC)
            for (auto it = contexts_.begin(); it != contexts_.end(); ++it)
                if (*it == p) {
                    contexts_.erase(it);
                    break;
                }
        return answer;
    }
    // CREATEDCPRE with the application's DEVMODE (or none); the block handed
    // back into *replacement.
    int CreateDcPre(const DEVMODEW* dm, DEVMODEW** replacement, HANDLE printer = nullptr) {
        DOCEVENT_CREATEDCPRE pre = {const_cast<LPWSTR>(u"MRL"), const_cast<LPWSTR>(u"MRL DocEvent Printer"),
                                    const_cast<DEVMODEW*>(dm), FALSE};
        *replacement = reinterpret_cast<DEVMODEW*>(kPoison);
        return Event(DOCUMENTEVENT_CREATEDCPRE, nullptr, sizeof pre, &pre, sizeof *replacement, replacement,
                     printer);
    }
    int CreateDcPost(DEVMODEW** replacement, HANDLE printer = nullptr) {
        return Event(DOCUMENTEVENT_CREATEDCPOST, hdc_, sizeof *replacement, replacement, 0, nullptr, printer);
    }
    // A context on the printer: PRE and POST.
    void CreateDc(HANDLE printer = nullptr) {
        DEVMODEW* replacement = nullptr;
        ASSERT_EQ(CreateDcPre(nullptr, &replacement, printer), 1);
        ASSERT_EQ(CreateDcPost(&replacement, printer), 1);
    }
    int StartDoc(const char16_t* name, HDC hdc = nullptr) {
        docInfo_ = DOCINFOW{sizeof(DOCINFOW), name, nullptr, nullptr, 0};
        DOCINFOW* address = &docInfo_;
        return Event(DOCUMENTEVENT_STARTDOC, hdc ? hdc : hdc_, sizeof address, &address, 0, nullptr);
    }
    // With the spooler's job id, as the engine sends it.
    int StartDocPost(HDC hdc = nullptr) {
        LONG job = 7;
        return Event(DOCUMENTEVENT_STARTDOCPOST, hdc ? hdc : hdc_, sizeof job, &job, 0, nullptr);
    }
    int Simple(int event) { return Event(event, hdc_, 0, nullptr, 0, nullptr); }

    // One item of a DEVMODE, by its own type and size.
    void SetItem(TRVDEVMODE* dm, WORD id, DWORD value) {
        BYTE buffer[DDM_VALUE_BYTES] = {};
        WORD type = 0;
        DWORD size = 0;
        ASSERT_EQ(ddm_GetValue(id, dm, &printerData_, &type, &size, buffer), DMA_OK) << id;
        DWORD_PTR v = value;
        ASSERT_EQ(ddm_SetValue(id, dm, &printerData_, type, size, &v), DMA_OK) << id;
    }
    DWORD GetItem(TRVDEVMODE* dm, WORD id) {
        BYTE buffer[DDM_VALUE_BYTES] = {};
        WORD type = 0;
        DWORD size = 0;
        EXPECT_EQ(ddm_GetValue(id, dm, &printerData_, &type, &size, buffer), DMA_OK) << id;
        DWORD v = 0;
        memcpy(&v, buffer, size <= 4 ? size : 4);
        return v;
    }

    // The batch of the document start from SetStatus 0 to SetStatus 1.
    std::vector<int> BatchOf(const std::vector<int>& codes) {
        std::vector<int> batch;
        bool in = false;
        for (size_t i = 0; i < codes.size(); ++i) {
            if (codes[i] == ESC_SetStatus && !in) in = true;
            if (in) batch.push_back(codes[i]);
        }
        return batch;
    }

    HMODULE props_ = nullptr;
    HMODULE binding_ = nullptr;
    PFN_DrvDocumentEvent event_ = nullptr;
    HANDLE printer_ = nullptr;
    std::vector<HANDLE> printers_;
    std::vector<HANDLE> contexts_; // the printer of each context made and not deleted
    TRVDEVMODE defaults_{};
    PrinterData printerData_{};
    int slotSize_ = 0;
    FakeRenderer renderer_;
    HDC hdc_ = nullptr;
    DOCINFOW docInfo_{};
};

} // namespace doceventtest
