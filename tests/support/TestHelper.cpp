// The tests' helper program: another process that holds files as a running Morvane does,
// started by testsupport::HelperProcess so that no test forks a threaded program.
//
//   morvane_test_helper swap FOLDER COUNT
//       creates COUNT swap files TMP<N>.$$$ in FOLDER, writes to each, prints their paths
//       one a line and holds them until its input ends; then it ends without deleting them.
//   morvane_test_helper create FOLDER unnamed|named
//       creates one swap file TMP<N>.$$$ in FOLDER by that road, prints its path and holds
//       it, empty, until its input ends or it is killed (a run stopped between making a
//       swap file and writing it).
//   morvane_test_helper save-as-other-user TARGET TEXT
//       run as root, becomes the user nobody (root may create files in any folder), then
//       writes TEXT as the whole content of TARGET by platform::ReplaceFileContent and prints
//       "saved" or "refused" ("no-user" when it cannot change its user).
//   morvane_test_helper replace TARGET unnamed|named
//       begins a replacement of TARGET by that road, writes 1 MiB to its temporary, prints
//       "written" (or "failed") and waits, before the commit, until its input ends or it is
//       killed; the replacement is then given up.
#include <cstdio>
#include <grp.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/core/Files.h"

namespace {

void Say(const std::string& line)
{
    const std::string text = line + "\n";
    [[maybe_unused]] const auto n = ::write(STDOUT_FILENO, text.data(), text.size());
}

void WaitForTheEndOfInput()
{
    char c;
    while (::read(STDIN_FILENO, &c, 1) > 0) {
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "swap") {
        const int count = std::stoi(args[2]);
        for (int i = 0; i < count; ++i) {
            const std::string path = platform::CreateNumberedFile(args[1], "TMP", ".$$$");
            if (path.empty() || !platform::AppendToFile(path, "swapped data"))
                return 1;
            Say(path);
        }
        WaitForTheEndOfInput();
        ::_exit(0);  // the files stay, as a killed program's do
    }
    if (args.size() == 3 && args[0] == "create") {
        platform::SetUnnamedTemporariesForTesting(args[2] == "unnamed");
        const std::string path = platform::CreateNumberedFile(args[1], "TMP", ".$$$");
        Say(path);
        WaitForTheEndOfInput();
        ::_exit(path.empty() ? 1 : 0);
    }
    if (args.size() == 3 && args[0] == "save-as-other-user") {
        constexpr uid_t nobody = 65534;
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)) {
            Say("no-user");
            return 3;
        }
        const bool saved = platform::ReplaceFileContent(args[1], args[2].data(), static_cast<std::int64_t>(args[2].size()));
        Say(saved ? "saved" : "refused");
        ::_exit(0);  // no exit handlers: a process that changed its user may not be traced
    }
    if (args.size() == 3 && args[0] == "replace") {
        platform::SetUnnamedTemporariesForTesting(args[2] == "unnamed");
        platform::FileReplacement replacement(args[1]);
        platform::File file(replacement.TempPath(), platform::File::Mode::CreateReplace);
        const std::vector<char> block(1 << 20, 'x');
        const bool written = replacement.Ready() && file.Write(block.data(), static_cast<std::int64_t>(block.size()));
        Say(written ? "written" : "failed");
        WaitForTheEndOfInput();
        return written ? 0 : 1;
    }
    std::fprintf(stderr, "usage: morvane_test_helper swap FOLDER COUNT | create FOLDER unnamed|named | "
                         "save-as-other-user TARGET TEXT | replace TARGET unnamed|named\n");
    return 2;
}
