/*
 * Implements the shared test helpers: a scratch folder made by mkdtemp and removed with its
 * contents, whole-file byte reads and writes, a scoped LC_NUMERIC switch, seeded random values and
 * a relative comparison of doubles. EndsWithoutWaitingOn runs the body on the calling thread while
 * a watchdog thread waits out the deadline, then keeps opening and draining the given FIFOs until
 * the body ends. HelperProcess spawns the helper program with its stdin and stdout on two pipes
 * and keeps the pid and the test's pipe ends. ReadLine reads the helper's output a byte at a time
 * under poll. CloseInputAndWait, Kill and the destructor all end in Wait, which reaps the child
 * and clears the pid.
 */
#include "support/TestSupport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "platform/core/Memory.h"

namespace {

// Every test program runs as the program does, from its process set-up on.
[[maybe_unused]] const bool processStarted = (platform::StartProcess(), true);

}  // namespace

namespace testsupport {

ScratchDir::ScratchDir()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "morvane-test-XXXXXX").string();
    // mkdtemp overwrites the XXXXXX in place, so it needs the string's own writable buffer.
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("cannot create a scratch folder");
    path_ = tmpl + "/";
}

ScratchDir::~ScratchDir()
{
    std::error_code ec;
    // Owner rights are added back to the folder first, so that a test that took them away does not
    // stop its removal; the error_code forms keep the destructor from throwing.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

std::vector<std::string> ScratchDir::List() const
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path_))
        names.push_back(e.path().filename().string());
    // directory_iterator gives no set order, so the names are sorted for stable comparisons.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

CommaNumericLocale::CommaNumericLocale()
{
    if (const char* old = std::setlocale(LC_NUMERIC, nullptr))
        old_ = old;
    // setlocale returns null and leaves the old setting when kCommaLocale is not installed, so
    // active_ stays false.
    active_ = std::setlocale(LC_NUMERIC, kCommaLocale) != nullptr;
}

CommaNumericLocale::~CommaNumericLocale()
{
    // Falls back to "C" when the old name could not be read.
    std::setlocale(LC_NUMERIC, old_.empty() ? "C" : old_.c_str());
}

std::vector<std::int32_t> RandomValues(int count, std::int64_t lo, std::int64_t hi,
                                       std::uint32_t seed)
{
    // The same seed always gives the same values, drawn from lo to hi inclusive.
    std::mt19937_64 rng(seed);
    std::uniform_int_distribution<std::int64_t> pick(lo, hi);
    std::vector<std::int32_t> v(static_cast<std::size_t>(count));
    for (auto& x : v)
        x = static_cast<std::int32_t>(pick(rng));
    return v;
}

bool Near(double actual, double expected, double relative)
{
    if (expected == 0.0)
        return actual == 0.0;
    // For example, Near(1.0000000000005, 1.0) holds, since 5e-13 is within 1e-12 × 1.
    return std::fabs(actual - expected) <= relative * std::fabs(expected);
}

bool EndsWithoutWaitingOn(const std::vector<std::string>& fifos, const std::function<void()>& body,
                          double seconds)
{
    std::atomic<bool> ended{false};
    std::atomic<bool> late{false};
    std::thread watchdog([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // Until the deadline the thread only polls every 5 ms, so a body that ends in time never
        // has its FIFOs touched.
        while (!ended.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The read ends held: a writer that wrote into one of them is never cut off.
        std::vector<int> readers(fifos.size(), -1);
        while (!ended.load()) {
            // Marked late before the first rescue, so the result is false even when that rescue
            // lets the body end at once.
            late.store(true);
            for (std::size_t i = 0; i < fifos.size(); ++i) {
                // A reader that stays lets a blocked writer's open return; what it writes is
                // drained, so that its writes end too.
                if (readers[i] < 0) {
                    readers[i] = ::open(fifos[i].c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                    struct stat st {};
                    // A path that is no longer a FIFO is not held or drained.
                    if (readers[i] >= 0 && (::fstat(readers[i], &st) != 0 || !S_ISFIFO(st.st_mode))) {
                        ::close(readers[i]);
                        readers[i] = -1;
                    }
                }
                char drained[4096];
                while (readers[i] >= 0 && ::read(readers[i], drained, sizeof drained) > 0) {
                }
                // A writer that comes and goes lets a blocked reader's open return; it then
                // reads the end of the data.
                const int fd = ::open(fifos[i].c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0)
                    ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        for (const int fd : readers)
            if (fd >= 0)
                ::close(fd);
    });
    body();
    ended.store(true);
    watchdog.join();
    return !late.load();
}

HelperProcess::HelperProcess(const std::vector<std::string>& args)
{
#ifdef MORVANE_TEST_HELPER
    std::vector<std::string> words{MORVANE_TEST_HELPER};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0)
        return;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    pid_t pid = -1;
    // When the spawn fails pid_ stays -1, so Started() is false, but the pipe ends are still kept
    // and closed later. The dup2 actions give the child stdin and stdout without O_CLOEXEC; the
    // other pipe ends close on exec.
    if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
        pid_ = pid;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    // Closing this write end is what ends the helper's input.
    input_ = in[1];
    output_ = out[0];
#else
    (void)args;
#endif
}

HelperProcess::~HelperProcess()
{
    Kill();
    if (input_ >= 0)
        ::close(input_);
    if (output_ >= 0)
        ::close(output_);
}

std::string HelperProcess::ReadLine(double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::string line;
    char c;
    while (output_ >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready{output_, POLLIN, 0};
        // With no time left the poll is skipped and counted as a timeout.
        const int polled = left.count() > 0 ? ::poll(&ready, 1, int(left.count())) : 0;
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled == 0) {
            ADD_FAILURE() << "the helper printed no whole line within " << seconds << " s (so far: \"" << line << "\")";
            break;
        }
        const ssize_t n = ::read(output_, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        // A read of 0 means the helper closed its output; whatever part of a line came is
        // returned.
        if (n <= 0 || c == '\n')
            break;
        line += c;
    }
    return line;
}

int HelperProcess::Wait(double seconds)
{
    if (pid_ <= 0)
        return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    pid_t done;
    for (;;) {
        // Polls with WNOHANG every 2 ms, retrying on EINTR, until the child is reaped or the
        // deadline passes.
        done = ::waitpid(pid_, &status, WNOHANG);
        if (done != 0 && !(done < 0 && errno == EINTR))
            break;
        if (std::chrono::steady_clock::now() >= deadline) {
            ADD_FAILURE() << "the helper did not end within " << seconds << " s";
            ::kill(pid_, SIGKILL);
            do {
                // A blocking wait after SIGKILL reaps the child, so no zombie is left.
                done = ::waitpid(pid_, &status, 0);
            } while (done < 0 && errno == EINTR);
            pid_ = -1;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    pid_ = -1;
    // A helper ended by a signal, as after Kill, gives -1.
    return done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int HelperProcess::CloseInputAndWait(double seconds)
{
    if (input_ >= 0)
        ::close(input_);
    input_ = -1;
    return Wait(seconds);
}

void HelperProcess::Kill()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        // Wait sets pid_ to -1, so a later Kill or the destructor's Kill does nothing more.
        Wait(10);
    }
}

}  // namespace testsupport
