#pragma once
// Small helpers shared by the tests: a scratch folder removed afterwards, and files
// written from bytes. Every test program links them, and starts as the program does
// (platform::StartProcess) before its first test.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

//! A fresh folder under the system's temporary folder, removed with its contents.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    //! The folder, with a trailing '/'.
    const std::string& Path() const { return path_; }
    //! Path() + name.
    std::string File(const std::string& name) const { return path_ + name; }
    //! Names of the files in the folder, sorted.
    std::vector<std::string> List() const;

private:
    std::string path_;
};

std::vector<std::uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

//! Appends the bytes of a plain value (little-endian on this machine).
template <typename T>
void Put(std::vector<std::uint8_t>& out, const T& value)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
    out.insert(out.end(), p, p + sizeof(T));
}

//! A desktop locale whose decimal separator is the comma (scripts/deps installs it).
inline constexpr const char* kCommaLocale = "de_DE.UTF-8";

//! Sets the C library's number formatting (LC_NUMERIC) to kCommaLocale while it lives, as
//! a German desktop would have it, and back to what it was after; Active() is false when
//! that locale is not installed.
class CommaNumericLocale {
public:
    CommaNumericLocale();
    ~CommaNumericLocale();
    CommaNumericLocale(const CommaNumericLocale&) = delete;
    CommaNumericLocale& operator=(const CommaNumericLocale&) = delete;
    bool Active() const { return active_; }

private:
    std::string old_;
    bool active_ = false;
};

//! `count` values drawn evenly from lo … hi by a generator of the given seed.
std::vector<std::int32_t> RandomValues(int count, std::int64_t lo, std::int64_t hi,
                                       std::uint32_t seed);

//! Runs `body` and gives it `seconds` to end. When it has not ended by then (blocked on one
//! of the FIFOs), a watchdog thread frees it until it ends, so that the test fails instead of
//! hanging: it opens each FIFO for writing and closes it again, so that a blocked reader's
//! open returns (and its reads find the end), and holds each FIFO's read end open and drains
//! it, so that a blocked writer's open returns and its writes go through. True when the body
//! ended in time.
bool EndsWithoutWaitingOn(const std::vector<std::string>& fifos, const std::function<void()>& body,
                          double seconds = 10);

//! The tests' helper program (tests/support/TestHelper.cpp, whose head lists its commands)
//! run with the arguments: another process that holds files as a running program does. It
//! is started without a fork of the test program, whose threads a child would inherit in
//! whatever state they were. Killed, if still running, on destruction.
class HelperProcess {
public:
    explicit HelperProcess(const std::vector<std::string>& args);
    ~HelperProcess();
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;
    bool Started() const { return pid_ > 0; }
    //! The next line that the helper printed, without its end; "" when its output ended.
    //! A line not whole within `seconds` fails the test (and gives what came of it).
    std::string ReadLine(double seconds = 10);
    //! Ends the helper's input, which ends the commands that wait for it; then waits for
    //! the helper's end. Its exit status, -1 when it did not exit by itself; a helper that
    //! has not ended within `seconds` fails the test and is killed.
    int CloseInputAndWait(double seconds = 10);
    //! Kills the helper and waits for its end.
    void Kill();

private:
    int Wait(double seconds);

    int pid_ = -1;
    int input_ = -1;
    int output_ = -1;
};

//! Compares doubles relative to the expected value (1e-12), exact at zero.
bool Near(double actual, double expected, double relative = 1e-12);

}  // namespace testsupport
