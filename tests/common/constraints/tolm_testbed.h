// What the job-control writer's tests share: settings bound to the build's
// mrlsetdb over zeroed records, a model compiled from a source string with
// the build's dddc and opened, command records in the source language, and
// the head written into a buffer with guard bytes behind its capacity.
#pragma once

#include "ddm_testbed.h"
#include "fixtures/ddd/ddd_testing.h"
#include "pjl_reader.h"
#include "tolm_head.h"

#include <cstdio>
#include <string>
#include <vector>

namespace tolmtest {

constexpr DWORD kPjl = TOLM_FLAG_PJL;
constexpr DWORD kBare = 0;

// A model's main file: the head's base size `base` (item 2) and the flag
// word (item 26); `more` are further lines of its block. `unchecked` lets
// damaged values through.
inline std::string Model(DWORD flags, uint32_t format = 0x500, const std::string& more = "", long long base = 100,
                         bool unchecked = false) {
    char lines[96];
    snprintf(lines, sizeof lines, "  info 2 %lld\n  info 26 0x%x\n", base, (unsigned)flags);
    return (unchecked ? "unchecked\n" : "") + dddfix::MainFile(format, lines + more);
}

// One command record; `fields` are further lines of it ("hint 16",
// "when 16 op 1 short 2 close", "additional-flag 1"). An empty text is left out.
inline std::string Tolm(int id, const std::string& command, const std::string& argument = "",
                        const std::vector<std::string>& fields = {}) {
    std::string s = "tolm " + std::to_string(id) + "\n";
    for (const std::string& f : fields) s += "  " + f + "\n";
    if (!command.empty()) s += "  command " + dddfix::Quoted(command) + "\n";
    if (!argument.empty()) s += "  argument " + dddfix::Quoted(argument) + "\n";
    return s;
}

// What one head gave: its result and, when it wrote, its text.
struct Head {
    int result = 0;
    std::string text;
};

class TolmTest : public ddmtest::DdmTest {
protected:
    void SetUp() override {
        DdmTest::SetUp();
        BindBuildSetdb();
        param_ = TolmParam{};
        param_.settings = dm_.get();
        param_.printerData = pd_.get();
    }
    void TearDown() override {
        Close();
        DdmTest::TearDown();
    }

    // Compiles the source into C:\ddd\tolm.ddd and opens it; false (with a
    // test failure showing dddc's messages) when it does not.
    bool Open(const std::string& source) {
        Close();
        WriteWinFile(u"C:\\ddd\\tolm.ddds", source);
        std::string messages;
        int status = mrltest::CompileDdd(u"C:\\ddd\\tolm.ddds", u"C:\\ddd\\tolm.ddd", "", &messages);
        if (status != 0) {
            ADD_FAILURE() << "dddc exited with " << status << ":\n" << messages;
            return false;
        }
        blocks_ = plat_GetGlobalBlockCount();
        DddError r = ddd_OpenFile(u"C:\\ddd\\tolm.ddd", 0, &main_, &companion_);
        EXPECT_EQ(r, DDD_OK) << ddd_StatusName(r);
        open_ = r == DDD_OK;
        return open_;
    }
    // Closes the model: every global block made while it was open is gone
    // then (the file keeps scratch space for its strings until it closes).
    void Close() {
        if (!open_) return;
        ddd_CloseFile(&main_, &companion_);
        open_ = false;
        EXPECT_EQ(plat_GetGlobalBlockCount(), blocks_) << "every record released, every copy freed";
    }

    // The head in a buffer of `capacity` bytes (0: what tolm_bufferSizeHead
    // asks for) followed by guard bytes that must stay as they were. The
    // text is what lies before the NUL.
    Head WriteHead(size_t capacity = 0) {
        if (!capacity) {
            int size = tolm_bufferSizeHead(&main_, &companion_);
            EXPECT_GT(size, 0);
            capacity = size > 0 ? (size_t)size : 1;
        }
        std::vector<char> buffer(capacity + 16, '\x5A');
        Head h;
        h.result = tolm_getTOLMCommandsHead(&main_, &companion_, &param_, buffer.data(), capacity);
        for (size_t i = capacity; i < buffer.size(); ++i)
            if (buffer[i] != '\x5A') {
                ADD_FAILURE() << "byte " << i << " written past a capacity of " << capacity;
                break;
            }
        if (h.result >= 0) {
            EXPECT_LT((size_t)h.result, capacity);
            if ((size_t)h.result < capacity) {
                EXPECT_EQ(buffer[h.result], 0) << "the text ends in a NUL";
                h.text.assign(buffer.data(), h.result);
            }
        }
        return h;
    }

    // The head's lines after its universal exit (each must end in LF), or
    // its error as "error <code>".
    std::vector<std::string> HeadLines(size_t capacity = 0) {
        Head h = WriteHead(capacity);
        if (h.result < 0) return {"error " + std::to_string(h.result)};
        std::vector<mrltest::pjl::Line> lines = mrltest::pjl::ReadLines(h.text);
        std::vector<std::string> out;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i == 0) {
                EXPECT_EQ(lines[0].kind, mrltest::pjl::Kind::Uel) << "the head begins with the universal exit";
                continue;
            }
            EXPECT_EQ(lines[i].end, mrltest::pjl::LineEnd::LF) << lines[i].str();
            out.push_back(lines[i].text);
        }
        return out;
    }

    DFILE main_{};
    DFILE companion_{};
    TolmParam param_{};

private:
    bool open_ = false;
    DWORD blocks_ = 0;
};

} // namespace tolmtest
