// The application's side of printing: device contexts of printers, their
// documents, pages, resets and escapes, pinned as the call sequences the
// driver libraries see (a fixture user-interface library and rendering
// library log every call, gdifix.h); refusals of the document events. The
// sample printers' real libraries print through it in the driver's tests.
#include "gdifix_test.h"

#include <cstring>
#include <regex>
#include <string>
#include <vector>

using namespace mrltest;

namespace {

// ---------------------------------------------------------------- escape device contexts

using EscapeContextTest = RootTest;

struct EscapeCall {
    int code, cbIn, cbOut;
    std::string in;
};

int RecordEscape(void* context, int code, int cbIn, const void* in, int cbOut, void* out) {
    auto* calls = static_cast<std::vector<EscapeCall>*>(context);
    calls->push_back({code, cbIn, cbOut, std::string(static_cast<const char*>(in), (size_t)cbIn)});
    if (cbOut >= 4) memcpy(out, "ANSW", 4);
    return code == 0x5002 ? -3 : 1;
}

TEST_F(EscapeContextTest, HandsEscapesToItsCallback) {
    std::vector<EscapeCall> calls;
    HDC hdc = plat_GdiCreateEscapeDC(RecordEscape, &calls);
    ASSERT_NE(hdc, nullptr) << plat_ErrorName(GetLastError());
    char out[4] = {};
    EXPECT_EQ(ExtEscape(hdc, 0x5020, 4, "\1\0\0\0", 0, nullptr), 1);
    EXPECT_EQ(ExtEscape(hdc, 0x5002, 0, nullptr, sizeof out, out), -3) << "the callback's answer as it is";
    EXPECT_EQ(std::string(out, 4), "ANSW");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].code, 0x5020);
    EXPECT_EQ(calls[0].in, std::string("\1\0\0\0", 4));
    EXPECT_EQ(calls[1].cbOut, 4);
    EXPECT_EQ(plat_GdiGetEventLog(hdc, nullptr, 0), 0u) << "an escape context sends no events";
    SetLastError(kPoison);
    EXPECT_EQ(StartDocW(hdc, nullptr), SP_ERROR) << "no documents on an escape context";
    EXPECT_ERROR(ERROR_INVALID_HANDLE);

    // Sizes that do not match their buffers never reach the callback.
    SetLastError(kPoison);
    EXPECT_LT(ExtEscape(hdc, 1, -1, nullptr, 0, nullptr), 0);
    EXPECT_ERROR(ERROR_INVALID_PARAMETER);
    EXPECT_LT(ExtEscape(hdc, 1, 4, nullptr, 0, nullptr), 0);
    EXPECT_LT(ExtEscape(hdc, 1, 0, nullptr, 4, nullptr), 0);
    EXPECT_EQ(calls.size(), 2u);

    EXPECT_TRUE(DeleteDC(hdc));
    SetLastError(kPoison);
    EXPECT_LT(ExtEscape(hdc, 0x5020, 0, nullptr, 0, nullptr), 0) << "a deleted context stays invalid";
    EXPECT_ERROR(ERROR_INVALID_HANDLE);
    SetLastError(kPoison);
    EXPECT_FALSE(DeleteDC(hdc));
    EXPECT_ERROR(ERROR_INVALID_HANDLE);
    EXPECT_EQ(plat_GdiCreateEscapeDC(nullptr, nullptr), nullptr) << "no callback, no context";
}

// ---------------------------------------------------------------- the fixture driver

const char16_t kFixturePrinter[] = u"GDI Fixture Printer";

// A printer whose driver is the two fixture libraries, which the test keeps
// loaded and steers; every call they see lands in log_.
class GdiTest : public FixtureDriverTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        InstallFixturePrinter(kFixturePrinter, u"C:\\gdi.prn");
    }
    HDC Create(const DEVMODEW* dm = nullptr) {
        SetLastError(kPoison);
        HDC hdc = CreateDCW(u"WINSPOOL", kFixturePrinter, nullptr, dm);
        EXPECT_NE(hdc, nullptr) << plat_ErrorName(GetLastError());
        return hdc;
    }
    // The log since the last call, emptied.
    Log Take() {
        Log taken;
        taken.swap(log_);
        return taken;
    }
    static std::vector<int> Events(HDC hdc) {
        std::vector<int> events(plat_GdiGetEventLog(hdc, nullptr, 0));
        plat_GdiGetEventLog(hdc, events.data(), (DWORD)events.size());
        return events;
    }
    // The bytes of the last document the spooler started; empty once dropped.
    std::string LastCapture() {
        WCHAR path[MAX_PATH] = {};
        plat_GetLastCaptureFile(path, MAX_PATH);
        return WinFileExists(path) ? ReadWinFile(path) : std::string("(dropped)");
    }
};

DEVMODEW Devmode(short copies) {
    DEVMODEW dm = {};
    dm.dmSize = sizeof dm;
    dm.dmFields = DM_COPIES;
    dm.dmCopies = copies;
    return dm;
}

DOCINFOW Doc(const char16_t* name) { return DOCINFOW{sizeof(DOCINFOW), name, nullptr, nullptr, 0}; }

// One rendering library serves every context; the first enables it, the
// last disables it. The engine's device, PDEV and surface go with the
// context, and the user-interface library hears the events in between.
TEST_F(GdiTest, ContextsEnableAndDisableTheDriverInTheEnginesOrder) {
    HDC first = Create();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Take(), (Log{"CREATEDCPRE", "DrvEnableDriver", "DrvEnablePDEV#1 copies=none", "DrvCompletePDEV#1",
                           "DrvEnableSurface#1", "CREATEDCPOST"}));
    EXPECT_EQ(control_.hdc[DOCUMENTEVENT_CREATEDCPRE], nullptr) << "no context yet at CREATEDCPRE";
    EXPECT_EQ(control_.hdc[DOCUMENTEVENT_CREATEDCPOST], first);
    EXPECT_EQ(Utf8(control_.device), Utf8(kFixturePrinter));
    EXPECT_NE(control_.printer, nullptr) << "the context's own printer handle";
    EXPECT_EQ(Events(first), (std::vector<int>{DOCUMENTEVENT_CREATEDCPRE, DOCUMENTEVENT_CREATEDCPOST}));
    PLAT_GDI_DEVICE device;
    ASSERT_TRUE(plat_GdiGetDeviceInfo(first, &device));
    EXPECT_EQ(device.surface.cx, 100);
    EXPECT_EQ(device.surface.cy, 200);
    EXPECT_EQ(device.gdi.ulLogPixelsX, 300u);
    EXPECT_EQ(device.functions, 11u);

    HDC second = Create();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Take(), (Log{"CREATEDCPRE", "DrvEnablePDEV#2 copies=none", "DrvCompletePDEV#2", "DrvEnableSurface#2",
                           "CREATEDCPOST"}))
        << "the driver is enabled once";
    EXPECT_TRUE(DeleteDC(first));
    EXPECT_EQ(Take(), (Log{"DrvDisableSurface#1", "DrvDisablePDEV#1", "DELETEDC"}));
    EXPECT_EQ(control_.hdc[DOCUMENTEVENT_DELETEDC], first);
    EXPECT_TRUE(DeleteDC(second));
    EXPECT_EQ(Take(), (Log{"DrvDisableSurface#2", "DrvDisablePDEV#2", "DrvDisableDriver", "DELETEDC"}))
        << "the last context disables the driver";
    SetLastError(kPoison);
    EXPECT_FALSE(plat_GdiGetDeviceInfo(first, &device));
    EXPECT_ERROR(ERROR_INVALID_HANDLE);

    // What CreateDCW refuses before it opens anything.
    struct Bad {
        const char16_t* driver;
        const char16_t* device;
        DWORD error;
    } bad[] = {
        {u"DISPLAY", kFixturePrinter, ERROR_INVALID_PARAMETER},
        {nullptr, nullptr, ERROR_INVALID_PARAMETER},
        {nullptr, u"", ERROR_INVALID_PARAMETER},
        {nullptr, u"No Such Printer", ERROR_INVALID_PRINTER_NAME},
    };
    for (const Bad& b : bad) {
        SetLastError(kPoison);
        EXPECT_EQ(CreateDCW(b.driver, b.device, nullptr, nullptr), nullptr);
        EXPECT_ERROR(b.error);
    }
    DEVMODEW truncated = Devmode(1);
    truncated.dmSize = 10; // too short to hold its own size fields
    SetLastError(kPoison);
    EXPECT_EQ(CreateDCW(nullptr, kFixturePrinter, nullptr, &truncated), nullptr);
    EXPECT_ERROR(ERROR_INVALID_PARAMETER);
    EXPECT_EQ(Take(), Log{}) << "nothing reached the libraries";
}

// A document of two pages: each call's event, then the spooler and the
// driver; the library's escape at STARTDOC reaches the driver before the job
// starts; the job id reaches DrvStartDoc and STARTDOCPOST.
TEST_F(GdiTest, ADocumentCallsTheEventsAndTheDriverInOrder) {
    control_.escapeAt = DOCUMENTEVENT_STARTDOC;
    control_.escapeResult = 7;
    HDC hdc = Create();
    ASSERT_NE(hdc, nullptr);
    Take();
    DOCINFOW doc = Doc(u"Fixture document");
    int job = StartDocW(hdc, &doc);
    ASSERT_GT(job, 0) << plat_ErrorName(GetLastError());
    for (int page = 0; page < 2; ++page) {
        EXPECT_EQ(StartPage(hdc), 1);
        EXPECT_EQ(EndPage(hdc), 1);
    }
    EXPECT_EQ(EndDoc(hdc), 1);
    std::string id = std::to_string(job);
    EXPECT_EQ(Take(), (Log{"STARTDOC", "DrvEscape#1 0x7001 in=0 out=0", "DrvStartDoc#1 \"Fixture document\" " + id,
                           "STARTDOCPOST", "STARTPAGE", "DrvStartPage#1", "ENDPAGE", "DrvSendPage#1", "STARTPAGE",
                           "DrvStartPage#1", "ENDPAGE", "DrvSendPage#1", "ENDDOC", "DrvEndDoc#1", "ENDDOCPOST"}));
    EXPECT_EQ(control_.escapeAnswer, 7);
    EXPECT_EQ(Utf8(control_.docName), "Fixture document") << "STARTDOC gets the address of the DOCINFOW pointer";
    EXPECT_EQ(control_.jobAtPost, job) << "STARTDOCPOST gets the address of the job id";
    EXPECT_EQ(LastCapture(), "page\npage\n");

    // Calls out of their order fail and reach nobody.
    struct OutOfOrder {
        const char* call;
        int (*fn)(HDC);
    } calls[] = {{"StartPage", StartPage}, {"EndPage", EndPage}, {"EndDoc", EndDoc}, {"AbortDoc", AbortDoc}};
    for (const OutOfOrder& c : calls) {
        SetLastError(kPoison);
        EXPECT_EQ(c.fn(hdc), SP_ERROR) << c.call << " outside a document";
        EXPECT_ERROR(ERROR_INVALID_PARAMETER);
    }
    SetLastError(kPoison);
    EXPECT_EQ(StartDocW(hdc, nullptr), SP_ERROR);
    EXPECT_ERROR(ERROR_INVALID_PARAMETER);
    EXPECT_EQ(Take(), Log{});

    // An aborted document, and one left open when its context goes.
    ASSERT_GT(StartDocW(hdc, &doc), 0);
    EXPECT_EQ(StartPage(hdc), 1);
    EXPECT_EQ(StartDocW(hdc, &doc), SP_ERROR) << "one document at a time";
    EXPECT_EQ(AbortDoc(hdc), 1);
    EXPECT_EQ(LastCapture(), "(dropped)");
    ASSERT_GT(StartDocW(hdc, &doc), 0);
    Take();
    EXPECT_TRUE(DeleteDC(hdc));
    EXPECT_EQ(Take(), (Log{"ABORTDOC", "DrvEndDoc#1 abort", "DrvDisableSurface#1", "DrvDisablePDEV#1",
                           "DrvDisableDriver", "DELETEDC"}));
    EXPECT_EQ(LastCapture(), "(dropped)");
}

// A refused event: CREATEDCPRE fails the context; inside a document the job
// is cancelled, the driver ending it as aborted and the spooler dropping it.
// An event the library does not handle (0) is no refusal.
TEST_F(GdiTest, ARefusedEventFailsItsCallAndCancelsTheJob) {
    struct Case {
        int event;       // the event answered with `answer`
        int answer;
        const char* failing; // the call that fails; NULL: none
        Log tail;        // the log from the failing call on
        bool kept;       // the spooler's job was kept
    } cases[] = {
        {DOCUMENTEVENT_CREATEDCPRE, -1, "CreateDCW", {"CREATEDCPRE"}, false},
        {DOCUMENTEVENT_STARTDOC, -1, "StartDocW", {"STARTDOC"}, false},
        {DOCUMENTEVENT_STARTDOCPOST,
         -1,
         "StartDocW",
         {"STARTDOC", "DrvStartDoc# \"Refusals\" (job)", "STARTDOCPOST", "DrvEndDoc# abort"},
         false},
        {DOCUMENTEVENT_STARTPAGE, -1, "StartPage", {"STARTPAGE", "DrvEndDoc# abort"}, false},
        {DOCUMENTEVENT_ENDPAGE, -1, "EndPage", {"ENDPAGE", "DrvEndDoc# abort"}, false},
        {DOCUMENTEVENT_ENDDOC, -1, "EndDoc", {"ENDDOC", "DrvEndDoc# abort"}, false},
        {DOCUMENTEVENT_STARTDOC, 0, nullptr, {"ENDDOCPOST"}, true},
        {DOCUMENTEVENT_CREATEDCPRE, 0, nullptr, {"ENDDOCPOST"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("event " + std::to_string(c.event) + " answers " + std::to_string(c.answer));
        for (int& answer : control_.answers) answer = DOCUMENTEVENT_SUCCESS;
        control_.answers[c.event] = c.answer;
        Take();
        WCHAR before[MAX_PATH] = {};
        plat_GetLastCaptureFile(before, MAX_PATH);

        const char* failed = nullptr;
        size_t from = 0; // where the failing call's lines start
        SetLastError(kPoison);
        HDC hdc = CreateDCW(nullptr, kFixturePrinter, nullptr, nullptr);
        DOCINFOW doc = Doc(u"Refusals");
        if (!hdc) {
            failed = "CreateDCW";
            EXPECT_ERROR(ERROR_CANCELLED);
        } else {
            struct Step {
                const char* name;
                int (*call)(HDC hdc, const DOCINFOW* doc);
            } steps[] = {
                {"StartDocW", [](HDC h, const DOCINFOW* d) { return StartDocW(h, d); }},
                {"StartPage", [](HDC h, const DOCINFOW*) { return StartPage(h); }},
                {"EndPage", [](HDC h, const DOCINFOW*) { return EndPage(h); }},
                {"EndDoc", [](HDC h, const DOCINFOW*) { return EndDoc(h); }},
            };
            for (const Step& s : steps) {
                from = log_.size();
                SetLastError(kPoison);
                if (s.call(hdc, &doc) <= 0) {
                    failed = s.name;
                    EXPECT_ERROR(ERROR_PRINT_CANCELLED);
                    break;
                }
            }
            if (!failed) from = log_.size() - 1;
        }
        EXPECT_STREQ(failed ? failed : "(none)", c.failing ? c.failing : "(none)");
        // Without the PDEV numbers and job ids, which grow from case to case.
        Log tail;
        for (size_t i = from; i < log_.size(); ++i)
            tail.push_back(std::regex_replace(std::regex_replace(log_[i], std::regex("#[0-9]+"), "#"),
                                              std::regex("\" [0-9]+$"), "\" (job)"));
        EXPECT_EQ(tail, c.tail);
        WCHAR after[MAX_PATH] = {};
        plat_GetLastCaptureFile(after, MAX_PATH);
        bool started = std::u16string(before) != std::u16string(after);
        EXPECT_EQ(started && LastCapture() != "(dropped)", c.kept);
        if (hdc) {
            EXPECT_EQ(StartPage(hdc), SP_ERROR) << "the document is over";
            EXPECT_TRUE(DeleteDC(hdc));
        }
    }
    EXPECT_EQ(control_.handedBack, 0);
}

// A DEVMODE the library hands back at CREATEDCPRE is the one the PDEV is
// made from; CREATEDCPOST gives its address back for the library to free.
TEST_F(GdiTest, TheLibrarysDevmodeReachesDrvEnablePDEV) {
    DEVMODEW application = Devmode(2);
    DEVMODEW library = Devmode(9);
    // The line of DrvEnablePDEV of a new context.
    auto enabled = [&](const DEVMODEW* dm) {
        HDC hdc = Create(dm);
        EXPECT_TRUE(DeleteDC(hdc));
        for (const std::string& line : Take())
            if (line.compare(0, 13, "DrvEnablePDEV") == 0) return line.substr(line.find(' ') + 1);
        return std::string("(none)");
    };
    EXPECT_EQ(enabled(&application), "copies=2") << "without a replacement, the application's";
    EXPECT_EQ(control_.createDm, &application) << "CREATEDCPRE sees the application's DEVMODE";
    EXPECT_EQ(enabled(nullptr), "copies=none");

    control_.handBack = &library;
    EXPECT_EQ(enabled(&application), "copies=9");
    EXPECT_EQ(control_.handedBack, 1);
    EXPECT_EQ(control_.freedAtPost, 1) << "CREATEDCPOST got the address of the replacement";
    EXPECT_EQ(enabled(nullptr), "copies=9") << "with no DEVMODE from the application the library's still counts";
    EXPECT_EQ(control_.freedAtPost, 2);

    // A context that fails after CREATEDCPRE still hands the DEVMODE back,
    // with no context, once what was enabled is disabled; then the library
    // forgets its record of the context.
    plat_InjectFailure("EngCreateDeviceSurface", ERROR_NOT_ENOUGH_MEMORY, 1);
    SetLastError(kPoison);
    EXPECT_EQ(CreateDCW(nullptr, kFixturePrinter, nullptr, &application), nullptr);
    EXPECT_ERROR(ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(Take(), (Log{"CREATEDCPRE", "DrvEnableDriver", "DrvEnablePDEV#5 copies=9", "DrvCompletePDEV#5",
                           "DrvEnableSurface#5", "DrvDisablePDEV#5", "DrvDisableDriver", "CREATEDCPOST", "DELETEDC"}));
    EXPECT_EQ(control_.hdc[DOCUMENTEVENT_CREATEDCPOST], nullptr);
    EXPECT_EQ(control_.freedAtPost, 3);
}

// ExtEscape goes to DrvEscape with the context's surface, answering what
// the driver answered; a driver without DrvEscape answers 0.
TEST_F(GdiTest, ExtEscapeReachesDrvEscape) {
    control_.escapeResult = 5;
    HDC hdc = Create();
    ASSERT_NE(hdc, nullptr);
    Take();
    char out[4];
    EXPECT_EQ(ExtEscape(hdc, 0x1234, 3, "abc", sizeof out, out), 5);
    EXPECT_EQ(Take(), Log{"DrvEscape#1 0x1234 in=3 out=4"});
    control_.escapeResult = (ULONG)-2;
    EXPECT_EQ(ExtEscape(hdc, 0x1235, 0, nullptr, 0, nullptr), -2) << "a refusal comes back negative";
    EXPECT_TRUE(DeleteDC(hdc));

    control_.noEscape = TRUE; // read when the driver is enabled again
    hdc = Create();
    ASSERT_NE(hdc, nullptr);
    Take();
    EXPECT_EQ(ExtEscape(hdc, 0x1234, 0, nullptr, 0, nullptr), 0);
    EXPECT_EQ(Take(), Log{});
    EXPECT_TRUE(DeleteDC(hdc));
}

// A reset between pages: RESETDCPRE, a new PDEV from the DEVMODE (or the
// library's), the old one's job moved into it, the surfaces swapped, the
// old PDEV gone, the document carried on the new one, RESETDCPOST. A
// refused reset keeps the old PDEV; no reset inside a page.
TEST_F(GdiTest, ResetDCSwapsThePdevInTheEnginesOrder) {
    DEVMODEW four = Devmode(4);
    DEVMODEW library = Devmode(6);
    HDC hdc = Create();
    ASSERT_NE(hdc, nullptr);
    DOCINFOW doc = Doc(u"Reset");
    ASSERT_GT(StartDocW(hdc, &doc), 0);
    ASSERT_EQ(StartPage(hdc), 1);
    Take();
    SetLastError(kPoison);
    EXPECT_EQ(ResetDCW(hdc, &four), nullptr) << "not inside a page";
    EXPECT_ERROR(ERROR_INVALID_PARAMETER);
    ASSERT_EQ(EndPage(hdc), 1);
    Take();

    EXPECT_EQ(ResetDCW(hdc, &four), hdc);
    EXPECT_EQ(Take(), (Log{"RESETDCPRE", "DrvEnablePDEV#2 copies=4", "DrvResetPDEV#1 to#2", "DrvCompletePDEV#2",
                           "DrvDisableSurface#1", "DrvEnableSurface#2", "DrvDisablePDEV#1", "DrvStartDoc#2 null 0",
                           "RESETDCPOST"}));
    ASSERT_EQ(StartPage(hdc), 1);
    ASSERT_EQ(EndPage(hdc), 1);
    EXPECT_EQ(Take(), (Log{"STARTPAGE", "DrvStartPage#2", "ENDPAGE", "DrvSendPage#2"}));

    control_.handBack = &library;
    control_.resetRefused = TRUE;
    SetLastError(kPoison);
    EXPECT_EQ(ResetDCW(hdc, &four), nullptr);
    EXPECT_EQ(Take(), (Log{"RESETDCPRE", "DrvEnablePDEV#3 copies=6", "DrvResetPDEV#2 to#3", "DrvDisablePDEV#3",
                           "RESETDCPOST"}));
    EXPECT_EQ(control_.freedAtPost, 1) << "the library's DEVMODE came back to be freed";

    control_.answers[DOCUMENTEVENT_RESETDCPRE] = DOCUMENTEVENT_FAILURE;
    SetLastError(kPoison);
    EXPECT_EQ(ResetDCW(hdc, &four), nullptr);
    EXPECT_ERROR(ERROR_CANCELLED);
    EXPECT_EQ(Take(), Log{"RESETDCPRE"});

    EXPECT_EQ(ExtEscape(hdc, 1, 0, nullptr, 0, nullptr), 0);
    EXPECT_EQ(Take(), Log{"DrvEscape#2 0x1 in=0 out=0"}) << "the context kept its PDEV";
    EXPECT_EQ(EndDoc(hdc), 1);
    EXPECT_EQ(LastCapture(), "page\npage\n");
    EXPECT_TRUE(DeleteDC(hdc));
    EXPECT_EQ(Events(hdc), std::vector<int>{}) << "a deleted context has no log";
}

} // namespace
