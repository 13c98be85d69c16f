// The document events of the user-interface library, called through its
// export as the graphics engine calls them, against a renderer played by
// the job's escape context (docevent_testbed.h): a job's escapes in order,
// creation and reset, the shared record, failing escapes, the user name, the
// fax address, the job-control header, the document name.
#include "docevent_testbed.h"
#include "fax_address.h"
#include "nondev.h"
#include "pd_chunks.h"

#include <cstring>

using namespace doceventtest;

namespace {

// ---------------------------------------------------------------- a whole job

// The escapes of one job, event by event, in the order the renderer gets
// them, with their sizes.
TEST_F(DocEventTest, AJobSendsItsEscapesInOrder) {
    CreateDc();
    // Non-device bytes the renderer holds that the library replaces with
    // the model's defaults (no stored non-device data exists).
    memset(renderer_.dm.nonDevData, 0xAB, sizeof renderer_.dm.nonDevData);

    struct Step {
        const char* event;
        int answer;
        std::vector<std::pair<int, int>> escapes; // code, input bytes (output bytes for the Get escapes)
    };
    const int dm = (int)sizeof(TRVDEVMODE);
    const std::vector<Step> expected = {
        // The PC-fax step fetches the DEVMODE again; a job that is no fax
        // ends there.
        {"STARTDOC", 1,
         {{ESC_SetStartDocFlag, 4}, {ESC_GetDevMode, dm}, {ESC_GetPEscapeStatus, 12}, {ESC_GetIsFax, 4},
          {ESC_SetDevMode, dm}, {ESC_GetDevMode, dm}}},
        {"STARTDOCPOST", 1,
         {{ESC_Query_EMFSpool, 4}, {ESC_GetDevMode, dm}, {ESC_SetStatus, 2}, {ESC_SetLetterFlag, 2},
          {ESC_SetDocName, 522}, {ESC_SetDevMode, dm}, {ESC_SetPrinterData, 4436}, {ESC_SetHeaderFooter, 768},
          {ESC_SetPEscapeStatus, 12}, {ESC_SetStatus, 2}}},
        {"STARTPAGE", 1, {{ESC_GetDevMode, dm}, {ESC_SetAppMargin, 10}}},
        {"ENDPAGE", 1, {}},
        {"ENDDOC", 1, {}},
        {"DELETEDC", 1, {}},
    };
    std::vector<int> answers = {StartDoc(u"Quarterly report")};
    size_t marks[7] = {0, renderer_.sent.size()};
    answers.push_back(StartDocPost());
    marks[2] = renderer_.sent.size();
    answers.push_back(Simple(DOCUMENTEVENT_STARTPAGE));
    marks[3] = renderer_.sent.size();
    answers.push_back(Simple(DOCUMENTEVENT_ENDPAGE));
    marks[4] = renderer_.sent.size();
    answers.push_back(Simple(DOCUMENTEVENT_ENDDOC));
    marks[5] = renderer_.sent.size();
    answers.push_back(Simple(DOCUMENTEVENT_DELETEDC));
    marks[6] = renderer_.sent.size();

    for (size_t e = 0; e < expected.size(); ++e) {
        SCOPED_TRACE(expected[e].event);
        EXPECT_EQ(answers[e], expected[e].answer);
        std::vector<std::pair<int, int>> got;
        for (size_t i = marks[e]; i < marks[e + 1]; ++i) {
            const Sent& s = renderer_.sent[i];
            got.push_back({s.code, s.in.empty() ? s.cbOut : (int)s.in.size()});
        }
        EXPECT_EQ(got, expected[e].escapes);
    }

    // Key contents.
    const Sent* flag = renderer_.Find(ESC_SetStartDocFlag);
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(Dword(flag->in, 0), 1u);
    const Sent* open = renderer_.Find(ESC_SetStatus);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(Word(open->in, 0), 0u) << "the batch opens with SetStatus 0";
    EXPECT_EQ(Word(renderer_.sent[marks[2] - 1].in, 0), 1u) << "and closes with SetStatus 1";
    const Sent* letter = renderer_.Find(ESC_SetLetterFlag);
    ASSERT_NE(letter, nullptr);
    EXPECT_EQ(Word(letter->in, 0), 1u) << "Letter in the default country";
    const Sent* name = renderer_.Find(ESC_SetDocName);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(Utf8(reinterpret_cast<const WCHAR*>(name->in.data())), "Quarterly report");
    const Sent* pd = renderer_.Find(ESC_SetPrinterData);
    ASSERT_NE(pd, nullptr);
    EXPECT_EQ(Word(pd->in, 0), PRINTERDATA_SIZE);
    const Sent* status = renderer_.Find(ESC_SetPEscapeStatus);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->in, std::string(reinterpret_cast<const char*>(renderer_.escapeState), 12))
        << "the escape state goes back unchanged";
    const Sent* hf = renderer_.Find(ESC_SetHeaderFooter);
    ASSERT_NE(hf, nullptr);
    HeaderFooterData block;
    memcpy(&block, hf->in.data(), sizeof block);
    EXPECT_EQ(block.on, 0u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(block.position[i], HF_POSITION_OFF) << i;

    // The DEVMODE of the batch carries the model's default non-device data.
    const Sent* devmode = renderer_.Find(ESC_SetDevMode, marks[1]);
    ASSERT_NE(devmode, nullptr);
    TRVDEVMODE model{};
    {
        CdddHandle* cddd = cddd_Open(printer_);
        ASSERT_NE(cddd, nullptr);
        PrinterData scratch{};
        cdm_SetDefaultDevmode(cddd, &model, &scratch, u"DummyName");
        cddd_Close(cddd);
    }
    EXPECT_EQ(memcmp(devmode->in.data() + TRV_DEVMODE_SIZE, model.nonDevData, TRV_NONDEV_SIZE), 0);

    // STARTPAGE: the paper of the DEVMODE as the description's paper id, the
    // built-in margins.
    const Sent* margin = renderer_.Find(ESC_SetAppMargin);
    ASSERT_NE(margin, nullptr);
    WORD paperId = 0;
    ASSERT_EQ(form_GetPaperIDByFormID(printer_, GetItem(&renderer_.dm, DDM_PAPERSIZE), &paperId), FORM_FOUND);
    EXPECT_EQ(Word(margin->in, 0), paperId);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Word(margin->in, 2 + 2 * i), 46u) << i;
}

// A paper that maps to no paper of the description goes with paper 256 and
// the default margins.
TEST_F(DocEventTest, APageOnAnUnknownPaperSendsTheDefaultMargins) {
    CreateDc();
    renderer_.dm.dmPublic.dmPaperSize = 9999; // no form of that number
    SetItem(&renderer_.dm, DDM_PAPERSIZE, 9999);
    EXPECT_EQ(Simple(DOCUMENTEVENT_STARTPAGE), 1);
    const Sent* margin = renderer_.Find(ESC_SetAppMargin);
    ASSERT_NE(margin, nullptr);
    EXPECT_EQ(Word(margin->in, 0), 256u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Word(margin->in, 2 + 2 * i), 46u) << i;
    renderer_.failing = {ESC_GetDevMode};
    EXPECT_EQ(Simple(DOCUMENTEVENT_STARTPAGE), -1) << "no DEVMODE from the renderer";
}

// ---------------------------------------------------------------- creation and reset

TEST_F(DocEventTest, CreationHandsBackTheMergedDevmode) {
    DWORD blocks = plat_GetGlobalBlockCount();
    // Without the application's DEVMODE: the printer's, 1,572 bytes.
    DEVMODEW* replacement = nullptr;
    ASSERT_EQ(CreateDcPre(nullptr, &replacement), 1);
    ASSERT_NE(replacement, nullptr);
    ASSERT_NE(replacement, reinterpret_cast<DEVMODEW*>(kPoison));
    EXPECT_EQ(GlobalSize(replacement), (SIZE_T)TRV_DEVMODE_SIZE);
    EXPECT_EQ(replacement->dmSize + replacement->dmDriverExtra, TRV_DEVMODE_SIZE);
    EXPECT_EQ(memcmp(replacement, &defaults_, TRV_DEVMODE_SIZE), 0) << "the printer's own DEVMODE";
    EXPECT_EQ(CreateDcPost(&replacement), 1);
    EXPECT_EQ(replacement, nullptr) << "freed at CREATEDCPOST";

    // The application's DEVMODE merged: a checked public value is taken.
    TRVDEVMODE app = defaults_;
    app.dmPublic.dmOrientation = DMORIENT_LANDSCAPE;
    SetItem(&app, DDM_ORIENTATION, DMORIENT_LANDSCAPE);
    ASSERT_EQ(CreateDcPre(&app.dmPublic, &replacement), 1);
    ASSERT_NE(replacement, nullptr);
    EXPECT_EQ(replacement->dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(CreateDcPost(&replacement), 1);

    // With application margins: 1,582 bytes, dmDriverExtra 10 larger, the
    // paper of the DEVMODE and the built-in margins behind it.
    app = defaults_;
    SetItem(&app, DDM_FULL_SCALE, 1);
    ASSERT_EQ(CreateDcPre(&app.dmPublic, &replacement), 1);
    ASSERT_NE(replacement, nullptr);
    EXPECT_EQ(GlobalSize(replacement), (SIZE_T)TRV_DEVMODE_SIZE + 10);
    EXPECT_EQ(replacement->dmSize, TRV_PUBLIC_SIZE);
    EXPECT_EQ(replacement->dmDriverExtra, TRV_PRIVATE_SIZE + 10);
    AppMarginInfo margins;
    memcpy(&margins, reinterpret_cast<BYTE*>(replacement) + TRV_DEVMODE_SIZE, sizeof margins);
    EXPECT_EQ(margins.paper, (WORD)GetItem(&app, DDM_PAPERSIZE));
    EXPECT_EQ(margins.left, 46);
    EXPECT_EQ(margins.right, 46);
    EXPECT_EQ(margins.top, 46);
    EXPECT_EQ(margins.bottom, 46);
    EXPECT_EQ(CreateDcPost(&replacement), 1);

    // Three records were made; DELETEDC takes them, and every block goes.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Simple(DOCUMENTEVENT_DELETEDC), 1);
    EXPECT_EQ(plat_GetGlobalBlockCount(), blocks);
}

// A printer whose DEVMODE cannot be had refuses the context, and makes no
// record.
TEST_F(DocEventTest, APrinterWithoutDevmodeRefusesTheContext) {
    HANDLE bare = Install(u"MRL DocEvent Bare", false);
    ASSERT_NE(bare, nullptr);
    DEVMODEW* replacement = nullptr;
    EXPECT_EQ(CreateDcPre(nullptr, &replacement, bare), -1);
    EXPECT_EQ(replacement, nullptr);
    DOCINFOW doc{sizeof(DOCINFOW), u"x", nullptr, nullptr, 0};
    DOCINFOW* address = &doc;
    EXPECT_EQ(Event(DOCUMENTEVENT_STARTDOC, hdc_, sizeof address, &address, 0, nullptr, bare), -1);
    EXPECT_TRUE(renderer_.sent.empty());
}

TEST_F(DocEventTest, EventsWithoutPrinterOrOfOtherCodes) {
    CreateDc();
    struct Case {
        const char* what;
        HANDLE printer;
        int event;
        int answer;
    };
    const Case cases[] = {
        {"ABORTDOC", printer_, DOCUMENTEVENT_ABORTDOC, 0},
        {"ESCAPE", printer_, DOCUMENTEVENT_ESCAPE, 0},
        {"ENDDOCPOST", printer_, DOCUMENTEVENT_ENDDOCPOST, 0},
        {"code 99", printer_, 99, 0},
        {"no printer, ABORTDOC", nullptr, DOCUMENTEVENT_ABORTDOC, -1},
        {"no printer, STARTPAGE", nullptr, DOCUMENTEVENT_STARTPAGE, -1},
        {"no printer, DELETEDC", nullptr, DOCUMENTEVENT_DELETEDC, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(event_(c.printer, hdc_, c.event, 0, nullptr, 0, nullptr), c.answer) << c.what;
    EXPECT_TRUE(renderer_.sent.empty());
    // A creation without its blocks fails.
    EXPECT_EQ(Event(DOCUMENTEVENT_CREATEDCPRE, nullptr, 0, nullptr, 0, nullptr), -1);
    // The handlers are not exported: the engine's one way in is the dispatcher.
    for (const char* name : {"_DocEventStartDoc", "_GetDocEventData", "_PutEscapeInStartDocPost", "TallionSetting"})
        EXPECT_EQ(GetProcAddress(props_, name), nullptr) << name;
}

// Two contexts on one printer handle share the newest record; deleting one
// removes that record only; after the last the list starts again.
TEST_F(DocEventTest, TwoContextsOnOnePrinterShareARecord) {
    CreateDc();
    CreateDc();
    FakeRenderer other;
    other.dm = defaults_;
    HDC second = plat_GdiCreateEscapeDC(&FakeRenderer::Escape, &other);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(StartDoc(u"First context"), 1);
    // The second context's document start posts what the first one's start
    // put into the shared record.
    ASSERT_EQ(StartDocPost(second), 1);
    const Sent* name = other.Find(ESC_SetDocName);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(Utf8(reinterpret_cast<const WCHAR*>(name->in.data())), "First context");

    EXPECT_EQ(Simple(DOCUMENTEVENT_DELETEDC), 1);
    EXPECT_EQ(StartDoc(u"Still there"), 1) << "the older record is left";
    EXPECT_EQ(Simple(DOCUMENTEVENT_DELETEDC), 1);
    EXPECT_EQ(StartDoc(u"Gone"), -1) << "no record left";
    EXPECT_EQ(StartDocPost(), -1);
    EXPECT_EQ(Simple(DOCUMENTEVENT_DELETEDC), 1) << "a printer without a record";
    CreateDc();
    EXPECT_EQ(StartDoc(u"Again"), 1) << "a new first record";
    EXPECT_EQ(Simple(DOCUMENTEVENT_DELETEDC), 1);
    DeleteDC(second);
}

// The library holds one extra load of itself while a record lives.
TEST_F(DocEventTest, TheLibraryStaysLoadedWhileARecordLives) {
    CreateDc();
    ASSERT_TRUE(FreeLibrary(props_));
    props_ = nullptr;
    EXPECT_NE(GetModuleHandleW(u"mrlprops.dll"), nullptr) << "pinned by the record";
    HMODULE again = LoadLibraryW(PLAT_DRIVER_DIRECTORY u"\\mrlprops.dll");
    ASSERT_NE(again, nullptr);
    event_ = reinterpret_cast<PFN_DrvDocumentEvent>(GetProcAddress(again, "DrvDocumentEvent"));
    EXPECT_EQ(Simple(DOCUMENTEVENT_DELETEDC), 1);
    ASSERT_TRUE(FreeLibrary(again));
    event_ = nullptr;
    EXPECT_EQ(GetModuleHandleW(u"mrlprops.dll"), nullptr) << "the pin went with the record";
}

TEST_F(DocEventTest, AResetSendsTheBatchAgainOnlyAfterAStart) {
    CreateDc();
    // RESETDCPRE hands back the merged DEVMODE; RESETDCPOST frees it.
    DEVMODEW* fresh = &defaults_.dmPublic;
    DEVMODEW* replacement = nullptr;
    ASSERT_EQ(Event(DOCUMENTEVENT_RESETDCPRE, hdc_, sizeof fresh, &fresh, sizeof replacement, &replacement), 1);
    EXPECT_NE(replacement, nullptr);
    EXPECT_EQ(Event(DOCUMENTEVENT_RESETDCPOST, hdc_, sizeof replacement, &replacement, 0, nullptr), 1);
    EXPECT_EQ(replacement, nullptr);
    EXPECT_TRUE(renderer_.sent.empty()) << "nothing before a document started";

    ASSERT_EQ(StartDoc(u"Reset"), 1);
    ASSERT_EQ(StartDocPost(), 1);
    size_t before = renderer_.sent.size();
    EXPECT_EQ(Event(DOCUMENTEVENT_RESETDCPOST, hdc_, sizeof replacement, &replacement, 0, nullptr), 1);
    std::vector<int> codes = renderer_.Codes();
    codes.erase(codes.begin(), codes.begin() + (long)before);
    EXPECT_EQ(Names(codes), Names({ESC_GetDevMode, ESC_SetStatus, ESC_SetLetterFlag, ESC_SetDocName, ESC_SetDevMode,
                                   ESC_SetPrinterData, ESC_SetHeaderFooter, ESC_SetPEscapeStatus, ESC_SetStatus}));
}

// A failing escape of the batch makes the event fail; the rest of the batch
// still goes, and the renderer gets SetStatus 1.
TEST_F(DocEventTest, AFailingEscapeOfTheBatchFailsTheEventOnly) {
    CreateDc();
    const std::vector<int> batch = {ESC_SetStatus,     ESC_SetLetterFlag,    ESC_SetDocName,       ESC_SetDevMode,
                                    ESC_SetPrinterData, ESC_SetHeaderFooter, ESC_SetPEscapeStatus, ESC_SetStatus};
    for (int failing : {ESC_SetLetterFlag, ESC_SetDocName, ESC_SetDevMode, ESC_SetPrinterData, ESC_SetHeaderFooter,
                        ESC_SetPEscapeStatus}) {
        SCOPED_TRACE(docevent_EscapeName(failing));
        renderer_.sent.clear();
        renderer_.failing.clear();
        ASSERT_EQ(StartDoc(u"Batch"), 1);
        renderer_.failing = {failing};
        EXPECT_EQ(StartDocPost(), -1);
        std::vector<int> codes = BatchOf(renderer_.Codes());
        EXPECT_EQ(Names(codes), Names(batch));
        ASSERT_FALSE(renderer_.sent.empty());
        EXPECT_EQ(renderer_.sent.back().code, ESC_SetStatus);
        EXPECT_EQ(Word(renderer_.sent.back().in, 0), 1u);
    }
    // Escapes of the document start itself end it at once.
    for (int failing : {ESC_SetStartDocFlag, ESC_GetDevMode, ESC_GetPEscapeStatus, ESC_GetIsFax, ESC_SetDevMode}) {
        renderer_.failing = {failing};
        EXPECT_EQ(StartDoc(u"Start"), -1) << docevent_EscapeName(failing);
    }
    renderer_.failing.clear();
    ASSERT_EQ(StartDoc(u"Start"), 1);
    renderer_.failing = {ESC_Query_EMFSpool};
    renderer_.sent.clear();
    EXPECT_EQ(StartDocPost(), -1) << "no EMF spool state";
    EXPECT_EQ(Names(renderer_.Codes()), Names({ESC_Query_EMFSpool})) << "and no batch";
}

// A job printed as SYSTEM on a machine without a Winlogon default user goes
// on, as the unknown user.
TEST_F(DocEventTest, ASystemJobWithoutWinlogonUserGoesOn) {
    CreateDc();
    plat_SetUserName(u"SYSTEM");
    EXPECT_EQ(StartDoc(u"Service job"), 1);
    EXPECT_EQ(StartDocPost(), 1);
    plat_InjectFailure("GetUserNameW", ERROR_NOT_ENOUGH_MEMORY, -1);
    EXPECT_EQ(StartDoc(u"No user at all"), 1);
}

// On a fax-capable device whose record holds no fax address blob, the batch
// carries no SetFaxAddressInfo: the renderer would refuse an empty one.
TEST_F(DocEventTest, AFaxDeviceWithoutRecipientsSendsNoFaxAddress) {
    CreateDc();
    renderer_.isFax = 1;
    ASSERT_EQ(StartDoc(u"Fax device"), 1);
    EXPECT_EQ(StartDocPost(), 1);
    EXPECT_EQ(renderer_.Find(ESC_SetFaxAddressInfo), nullptr);
}

// A fax address blob of recipients with these numbers.
std::string FaxList(const std::vector<std::u16string>& numbers) {
    std::string b(FAX_ADDRESS_HEADER_BYTES + FAX_ADDRESS_ENTRY_BYTES * numbers.size(), '\0');
    memcpy(&b[FAXH_MAGIC], u"TLVN001", 16);
    rec_SetWord(&b[FAXH_COUNT], (WORD)numbers.size());
    for (size_t i = 0; i < numbers.size(); ++i)
        memcpy(&b[FAX_ADDRESS_HEADER_BYTES + FAX_ADDRESS_ENTRY_BYTES * i + FAXE_DESTINATION], numbers[i].c_str(),
               numbers[i].size() * 2);
    return b;
}

// Recipients chosen with the settings are stored with the non-device data;
// STARTDOC takes them from there and the batch hands them to the renderer.
TEST_F(DocEventTest, RecipientsStoredWithTheNonDeviceDataReachTheRenderer) {
    CreateDc();
    renderer_.isFax = 1;
    const std::string list = FaxList({u"0311111", u"0322222"});
    BYTE data[3800] = {};
    ASSERT_EQ(nonDev_SaveNonDevDat(printer_, nullptr, NONDEV_WHERE_PRINTERDATA, (const BYTE*)list.data(),
                                   (DWORD)list.size(), data),
              1);
    ASSERT_EQ(StartDoc(u"Fax with recipients"), 1);
    EXPECT_EQ(StartDocPost(), 1);
    const Sent* fax = renderer_.Find(ESC_SetFaxAddressInfo);
    ASSERT_NE(fax, nullptr);
    EXPECT_EQ(fax->in, list);
}

// The job-control header built here when the job asks for it: one slot per
// destination on a fax device sending each as its own job, one for all; the
// destination lines come from the printer's stored recipient list.
TEST_F(DocEventTest, TheJobControlHeaderHasASlotPerDestination) {
    CreateDc();
    ASSERT_GT(slotSize_, 4);
    const std::string list = FaxList({u"0311111", u"0322222", u"0333333"});
    struct Case {
        const char* what;
        DWORD isFax, oneJob, destinations;
        bool stored; // the printer data holds the three recipients
        std::vector<std::vector<std::string>> lines; // the destination lines of each slot
    };
    const Case cases[] = {
        {"fax device, one job per destination", 1, 0, 3, false, {{}, {}, {}}},
        {"fax device, all destinations in one job", 1, 1, 3, false, {{}}},
        {"fax device without destinations", 1, 0, 0, false, {{}}},
        {"printer", 0, 0, 3, false, {{}}},
        {"stored recipients, one job each", 1, 0, 3, true,
         {{"@FANU=0311111"}, {"@FANU=0322222"}, {"@FANU=0333333"}}},
        {"stored recipients, one job", 1, 1, 3, true, {{"@FANU=0311111", "@FANU=0322222", "@FANU=0333333"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.stored) {
            ASSERT_EQ(pd_SaveChunked(printer_, u"FaxSendListSize", u"FaxSendList", list.data(), (DWORD)list.size()),
                      1);
        }
        renderer_.sent.clear();
        renderer_.isFax = c.isFax;
        renderer_.dm = defaults_;
        SetItem(&renderer_.dm, DDM_JCL_PREPARED, 1);
        SetItem(&renderer_.dm, DDM_FAX_ONE_JOB, c.oneJob);
        SetItem(&renderer_.dm, DDM_FAX_DESTINATIONS, c.destinations);
        ASSERT_EQ(StartDoc(u"Header"), 1);
        ASSERT_EQ(StartDocPost(), 1);
        std::vector<int> codes = renderer_.Codes();
        // The fax flag is asked again before the batch.
        EXPECT_EQ(Names(std::vector<int>(codes.begin() + 6, codes.begin() + 10)),
                  Names({ESC_Query_EMFSpool, ESC_GetDevMode, ESC_GetIsFax, ESC_SetStatus}));
        EXPECT_EQ(renderer_.sent[renderer_.sent.size() - 2].code, ESC_SetJCLHeader) << "last before SetStatus 1";
        EXPECT_EQ(renderer_.Find(ESC_SetFaxAddressInfo), nullptr) << "the record itself holds no recipients";
        const Sent* header = renderer_.Find(ESC_SetJCLHeader);
        ASSERT_NE(header, nullptr);
        const std::string& b = header->in;
        const DWORD slots = (DWORD)c.lines.size();
        ASSERT_EQ(b.size(), slots * ((size_t)slotSize_ + 4) + 16);
        EXPECT_EQ(Dword(b, 0), slots);
        EXPECT_EQ(Dword(b, 4), (DWORD)slotSize_);
        EXPECT_EQ(Dword(b, 8), 0u) << "placeholders of the receiver's pointers";
        EXPECT_EQ(Dword(b, 12), 0u);
        for (DWORD i = 0; i < slots; ++i) {
            size_t at = 16 + (size_t)i * slotSize_;
            DWORD length = Dword(b, at);
            ASSERT_GT(length, 9u) << i;
            ASSERT_LE(length, (DWORD)slotSize_ - 4) << i;
            std::string text = b.substr(at + 4, length);
            EXPECT_EQ(text.substr(0, 9), "\x1b%-12345X") << i;
            EXPECT_NE(text.find("@PJL SET JOBATTR="), std::string::npos) << i;
            EXPECT_EQ(b[at + 4 + length], '\0') << i;
            std::vector<std::string> fanu;
            for (size_t p = text.find("@FANU="); p != std::string::npos; p = text.find("@FANU=", p + 1))
                fanu.push_back(text.substr(p, text.find_first_of("{\r\n", p) - p));
            EXPECT_EQ(fanu, c.lines[i]) << i;
            DWORD offset = Dword(b, 16 + (size_t)slots * slotSize_ + 4 * i);
            EXPECT_LT(offset, length) << "the booklet placeholder's position " << i;
        }
    }
    // Without DDM 1333 the renderer builds its own: no SetJCLHeader.
    renderer_.sent.clear();
    renderer_.dm = defaults_;
    ASSERT_EQ(StartDoc(u"Header"), 1);
    ASSERT_EQ(StartDocPost(), 1);
    EXPECT_EQ(renderer_.Find(ESC_SetJCLHeader), nullptr);
}

// The non-device data of a job comes from the file its DEVMODE names only
// when that is one of the driver's registered temporary files; any other
// file is not read.
TEST_F(DocEventTest, NonDeviceDataComesOnlyFromTheDriversOwnFile) {
    CreateDc();
    const char16_t registered[] = u"C:\\WINDOWS\\Temp\\VQN1.tmp";
    const char16_t foreign[] = u"C:\\out\\foreign.ndv";
    WriteWinFile(registered, "");
    HWND window = CreateWindowExW(0, u"Static", u"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(RegFile_SetTmpFile(window, registered, 0), 1);
    BYTE data[TRV_NONDEV_SIZE];
    memset(data, 0x5A, sizeof data);
    ASSERT_EQ(nonDev_SaveNonDevDat(printer_, registered, 0, nullptr, 0, data), 1);
    WriteWinFile(foreign, ReadWinFile(registered)); // the same blob, not registered

    struct Case {
        const char* what;
        const char16_t* path;
        bool fromFile;
    };
    const Case cases[] = {
        {"the registered file", registered, true},
        {"another file with a valid blob", foreign, false},
        {"no file", u"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        renderer_.dm = defaults_;
        memset(renderer_.dm.nonDevData, 0xAB, sizeof renderer_.dm.nonDevData);
        LPCWSTR path = c.path;
        ASSERT_EQ(ddm_SetValue(DDM_NONDEV_FILE, &renderer_.dm, &printerData_, DDMTYPE_STRING,
                               (DWORD)(std::char_traits<char16_t>::length(path) + 1) * 2, &path),
                  DMA_OK);
        renderer_.sent.clear();
        ASSERT_EQ(StartDoc(u"Non-device"), 1);
        const Sent* set = renderer_.Find(ESC_SetDevMode);
        ASSERT_NE(set, nullptr);
        const BYTE* nonDev = reinterpret_cast<const BYTE*>(set->in.data()) + TRV_DEVMODE_SIZE;
        EXPECT_EQ(memcmp(nonDev, data, sizeof data) == 0, c.fromFile);
        EXPECT_NE(nonDev[0], 0xAB) << "loaded or defaults, never the renderer's bytes";
    }
    DestroyWindow(window);
}

// A form-registration job spooled as EMF on a shared network printer: the
// user is warned (Cancel cancels the job) and the renderer is told not to
// make the form file. Only both attributes together call for it.
TEST_F(DocEventTest, EmfSpoolingOfAFormRegistrationOnASharedNetworkPrinter) {
    CreateDc();
    struct Case {
        const char* what;
        DWORD attributes, emf, formJob;
        int answer; // the message box's; 0 for none shown
        int result;
        bool disabled;
    };
    const Case cases[] = {
        {"shared network printer, OK", PRINTER_ATTRIBUTE_SHARED | PRINTER_ATTRIBUTE_NETWORK, 1, 1, IDOK, 1, true},
        {"shared network printer, Cancel", PRINTER_ATTRIBUTE_SHARED | PRINTER_ATTRIBUTE_NETWORK, 1, 1, IDCANCEL, -1,
         true},
        {"shared, not a network printer", PRINTER_ATTRIBUTE_SHARED, 1, 1, 0, 1, false},
        {"not spooled as EMF", PRINTER_ATTRIBUTE_SHARED | PRINTER_ATTRIBUTE_NETWORK, 0, 1, 0, 1, false},
        {"not a form registration", PRINTER_ATTRIBUTE_SHARED | PRINTER_ATTRIBUTE_NETWORK, 1, 0, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PRINTER_INFO_2W info{};
        info.Attributes = c.attributes;
        ASSERT_TRUE(SetPrinterW(printer_, 2, reinterpret_cast<LPBYTE>(&info), 0)) << plat_ErrorName(GetLastError());
        renderer_.dm = defaults_;
        renderer_.emfState = c.emf;
        SetItem(&renderer_.dm, DDM_FORMREG_JOB, c.formJob);
        DWORD boxes = plat_GetMessageBoxCount();
        if (c.answer) plat_ScriptMessageBox(c.answer);
        renderer_.sent.clear();
        ASSERT_EQ(StartDoc(u"Form"), 1);
        EXPECT_EQ(StartDocPost(), c.result);
        EXPECT_EQ(plat_GetMessageBoxCount() - boxes, c.answer ? 1u : 0u);
        if (c.answer) {
            WCHAR text[300], caption[64];
            UINT type = 0;
            ASSERT_TRUE(plat_GetLastMessageBox(text, 300, caption, 64, &type, nullptr));
            EXPECT_EQ(std::u16string(caption), u"MRL DocEvent Printer") << "the device name";
            EXPECT_NE(Utf8(text).find("EMF"), std::string::npos) << Utf8(text);
            EXPECT_EQ(type, (UINT)(MB_OKCANCEL | MB_ICONWARNING));
        }
        if (c.result != 1) {
            EXPECT_EQ(renderer_.Find(ESC_SetStatus), nullptr) << "a cancelled job gets no batch";
            continue;
        }
        const Sent* disable = renderer_.Find(ESC_DisableFormFile);
        ASSERT_EQ(disable != nullptr, c.disabled);
        if (disable) {
            EXPECT_EQ(Dword(disable->in, 0), 1u);
            EXPECT_EQ(renderer_.sent[renderer_.sent.size() - 2].code, ESC_DisableFormFile)
                << "after SetPEscapeStatus, before SetStatus 1";
        }
    }
}

TEST_F(DocEventTest, ALongDocumentNameIsCutTo260Characters) {
    CreateDc();
    std::u16string name(300, u'n');
    for (size_t i = 0; i < name.size(); ++i) name[i] = (char16_t)(u'a' + i % 26);
    ASSERT_EQ(StartDoc(name.c_str()), 1);
    ASSERT_EQ(StartDocPost(), 1);
    const Sent* sent = renderer_.Find(ESC_SetDocName);
    ASSERT_NE(sent, nullptr);
    ASSERT_EQ(sent->in.size(), 522u);
    std::u16string got(reinterpret_cast<const char16_t*>(sent->in.data()));
    EXPECT_EQ(got, name.substr(0, 260));

    // No DOCINFO, or one without a name: an empty name.
    renderer_.sent.clear();
    ASSERT_EQ(Event(DOCUMENTEVENT_STARTDOC, hdc_, 0, nullptr, 0, nullptr), 1);
    ASSERT_EQ(Event(DOCUMENTEVENT_STARTDOCPOST, hdc_, 0, nullptr, 0, nullptr), 1);
    sent = renderer_.Find(ESC_SetDocName);
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->in, std::string(522, '\0'));
}

} // namespace
