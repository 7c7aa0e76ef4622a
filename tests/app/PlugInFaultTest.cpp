// Failures made on purpose inside the host's operations while a plug-in calls them: an
// allocation that fails, a pass that fails on a core, a message box or a file dialog that
// throws. The plug-in gets each operation's failure answer, nothing unwinds through its
// frames, and the program goes on. The other way round, what a plug-in's entry throws ends
// that call as its failure.

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>
#include <set>
#include <stdexcept>

#include "app/PlugInFixture.h"
#include "data/Fileformat.h"
#include "platform/core/Parallel.h"

using namespace plugintest;

namespace {
// Armed by a test on its own thread: the allocation this many allocations ahead fails with
// std::bad_alloc (0: the next one); -1 when none will.
thread_local std::int64_t allocationsBeforeFailure = -1;
}  // namespace

// Every allocation of this test program goes through these: the plain forms take their
// memory from malloc, so the deallocations must all give it back to free.
void* operator new(std::size_t bytes)
{
    if (allocationsBeforeFailure >= 0 && allocationsBeforeFailure-- == 0)
        throw std::bad_alloc();
    if (void* p = std::malloc(bytes ? bytes : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t bytes) { return ::operator new(bytes); }
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept
{
    try {
        return ::operator new(bytes);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t bytes, const std::nothrow_t& tag) noexcept { return ::operator new(bytes, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

//! Makes the next allocation of this thread fail while it lives.
class FailNextAllocation {
public:
    FailNextAllocation() { allocationsBeforeFailure = 0; }
    ~FailNextAllocation() { allocationsBeforeFailure = -1; }
    FailNextAllocation(const FailNextAllocation&) = delete;
    FailNextAllocation& operator=(const FailNextAllocation&) = delete;
    //! True once the allocation has failed.
    bool Failed() const { return allocationsBeforeFailure < 0; }
};

//! Makes the first item of the next parallel loop fail while it lives.
class FailParallelItem {
public:
    FailParallelItem() { platform::FailParallelItemForTesting(0); }
    ~FailParallelItem() { platform::FailParallelItemForTesting(SIZE_MAX); }
    FailParallelItem(const FailParallelItem&) = delete;
    FailParallelItem& operator=(const FailParallelItem&) = delete;
};

//! Message boxes that throw once recorded.
class ThrowingMessages : public platform::MessageRecorder {
public:
    platform::MessageResult Show(const std::string& text, const std::string& caption, platform::MessageIcon icon,
                                 platform::MessageButtons buttons) override
    {
        MessageRecorder::Show(text, caption, icon, buttons);
        throw std::runtime_error("message box");
    }
};

//! A file dialog service that throws.
class ThrowingFileDialogs : public platform::FileDialogRecorder {
public:
    bool Run(platform::FileDialogRequest&) override { throw std::runtime_error("file dialog"); }
};

class FaultTest : public PlugInTest {
protected:
    //! Runs `inside` from within the plug-in's start, on a freshly opened scan; the plug-in
    //! then finishes.
    void RunInsideThePlugIn(std::function<void(IPlugIn&)> inside)
    {
        StartWith({tpAskHost});
        step = OpenScan();
        before = Counts(step);
        Log().Answer = [inside](IPlugIn* host, const std::string& event, std::int32_t, std::int32_t) {
            if (event != "start 6")
                return 0;
            inside(*host);
            return 1;
        };
        Click(0);
    }

    TObjectSPM* step = nullptr;
    std::vector<int> before;
};

}  // namespace

TEST_F(FaultTest, AFailureInsideAnOperationGivesThePlugInItsFailureAnswer)
{
    struct Case {
        const char* what;
        std::function<std::string(IPlugIn&)> call;
        std::string failure;
    };
    const auto text = [](auto answer) { return std::to_string(answer); };
    const Case cases[] = {
        {"NewStep: the step cannot be made",
         [&](IPlugIn& h) {
             FailNextAllocation fail;
             const std::int32_t answer = h.NewStep(0, "Copy");
             EXPECT_TRUE(fail.Failed());
             return text(answer);
         },
         "-1"},
        {"NewStep: the copy fails and so does its memory box",
         [&](IPlugIn& h) {
             FailParallelItem fail;
             ThrowingMessages boxes;
             const std::int32_t answer = h.NewStep(0, "Copy");
             EXPECT_EQ(boxes.Texts(), std::vector<std::string>{LoadErrorText(fmtErrorMemory)});
             return text(answer);
         },
         "-1"},
        {"AddChannel: no memory",
         [&](IPlugIn& h) {
             FailNextAllocation fail;
             return text(h.AddChannel(0, 20, 8, 6, "Twenty"));
         },
         "1"},
        {"AddChannelLikeData: no memory",
         [&](IPlugIn& h) {
             FailNextAllocation fail;
             return text(h.AddChannelLikeData(0, 21, "Twenty-one"));
         },
         "1"},
        {"GetChannelPalette: no memory",
         [&](IPlugIn& h) {
             FailNextAllocation fail;
             const bool none = h.GetChannelPalette(0, 0) == nullptr;
             EXPECT_TRUE(fail.Failed());
             return std::string(none ? "null" : "a palette");
         },
         "null"},
        {"RequestStop: no memory",
         [&](IPlugIn& h) {
             FailNextAllocation fail;
             const std::int32_t answer = h.RequestStop();
             EXPECT_TRUE(fail.Failed());
             return text(answer);
         },
         "0"},
        {"OpenFile: its box fails",
         [&](IPlugIn& h) {
             ThrowingMessages boxes;
             const std::int32_t answer = h.OpenFile(dir.File("missing.spm").c_str());
             EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"File not found"});
             return text(answer);
         },
         "-1"},
        {"OpenFileDialog: the dialog fails",
         [&](IPlugIn& h) {
             ThrowingFileDialogs dialogs;
             return text(h.OpenFileDialog());
         },
         "-1"},
        {"UpdateAll: the statistics fail on a core",
         [&](IPlugIn& h) {
             FailParallelItem fail;
             h.UpdateAll(0);
             return std::string("returned");
         },
         "returned"},
    };
    std::vector<std::string> answers;
    std::int32_t after = -1;
    RunInsideThePlugIn([&](IPlugIn& h) {
        for (const Case& c : cases)
            answers.push_back(c.call(h));
        // The program goes on: the same operations succeed now.
        after = h.NewStep(0, "After");
        answers.push_back(text(h.AddChannel(0, 20, 8, 6, "Twenty")));
        answers.push_back(text(h.GetWidth(after, 0)));
    });
    ASSERT_EQ(answers.size(), std::size(cases) + 2);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(answers[i], cases[i].failure) << cases[i].what;
    EXPECT_EQ(after, 1);
    EXPECT_EQ(answers[std::size(cases)], "0");
    EXPECT_EQ(answers[std::size(cases) + 1], "8");
    // The plug-in has finished and given back everything it held.
    EXPECT_TRUE(Manager().Running.empty());
    auto held = before;
    held[20] = 0;  // the channel added at the end, never locked
    EXPECT_EQ(Counts(step), held);
    ASSERT_EQ(main->CurrentFile->Steps.size(), 2u);
    EXPECT_TRUE(messages.Texts().empty());
}

// A plug-in's entry that throws ends as that entry's failure: a start that throws did not
// start, a _DeleteData that throws asks for the plug-in's removal, a stop that throws has
// ended. The program goes on, and the plug-in gives back what it held.
TEST_F(FaultTest, AnEntryOfThePlugInThatThrowsEndsAsThatEntrysFailure)
{
    StartWith({tpThrowWhenAsked});
    step = OpenScan();
    before = Counts(step);
    std::set<std::string> throwing;  // the entries that throw, by their reports' first word
    Log().Answer = [&](IPlugIn*, const std::string& event, std::int32_t, std::int32_t) {
        return throwing.count(event.substr(0, event.find(' '))) ? 1 : 0;
    };

    throwing = {"start"};
    Click(0);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"start 7 0 0"}));
    EXPECT_TRUE(Manager().Running.empty());
    EXPECT_EQ(Counts(step), before);

    // Started again, it keeps running; the news of a closing step throws, and so does the
    // stop that its removal brings.
    throwing = {};
    Click(0);
    ASSERT_EQ(Manager().Running.size(), 1u);
    IPlugIn* host = Log().Host;
    ASSERT_TRUE(host->LockData(0, 0));
    ASSERT_EQ(host->NewStep(0, "Copy"), 1);
    throwing = {"delete", "stop"};
    main->CloseStep(main->CurrentFile->Steps[1].Step.get());
    EXPECT_EQ(Texts(), (std::vector<std::string>{"start 7 0 0", "start 7 0 0", "delete 1 -1", "stop 0 0"}));
    EXPECT_TRUE(Manager().Running.empty());
    EXPECT_EQ(Counts(step), before);

    // A stop that throws when the program closes.
    throwing = {};
    Click(0);
    ASSERT_EQ(Manager().Running.size(), 1u);
    ASSERT_TRUE(Log().Host->LockData(0, 0));
    throwing = {"stop"};
    main->close();
    EXPECT_EQ(Texts().back(), "stop 0 0");
    EXPECT_EQ(Counts(step), before);
    EXPECT_TRUE(messages.Texts().empty());
}
