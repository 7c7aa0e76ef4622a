// A folder named as a scan, wherever a scan is opened: it cannot be opened as a file. The
// SPM roads look for the file first and tell that it is not found; the MSS road of the open
// command reads through the format, which answers with the open error.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <sys/stat.h>

#include "app/LinkData.h"
#include "app/PlugInFixture.h"
#include "support/DialogEntries.h"

namespace {

using plugintest::Log;
using plugintest::PlugInTest;

class FolderNamedAsScan : public PlugInTest {
protected:
    FolderNamedAsScan()
    {
        for (const char* name : {"folder.spm", "folder.afm"})
            EXPECT_EQ(::mkdir(dir.File(name).c_str(), 0700), 0);
    }
};

}  // namespace

TEST_F(FolderNamedAsScan, IsNotFoundOnTheSpmRoadsAndAnOpenErrorOnTheMssRoad)
{
    struct Case {
        const char* name;
        int filter;
        std::vector<std::string> texts;
    };
    const int all = AllSupportedFilesIndex();
    const Case cases[] = {
        {"folder.spm", testsupport::OpenEntryFor(".spm"), {"File not found"}},
        {"folder.spm", all, {"File not found"}},
        {"folder.afm", testsupport::OpenEntryFor(".afm"), {"Error open file", "ошибка открытия файла"}},
        {"folder.afm", all, {"Error open file", "ошибка открытия файла"}},
    };
    for (const Case& c : cases) {
        messages.Clear();
        dialogs.Choose(dir.File(c.name), c.filter);
        main->OpenClick();
        EXPECT_EQ(messages.Texts(), c.texts) << c.name << " " << c.filter;
        EXPECT_EQ(main->cbObjectFile->count(), 0) << c.name << " " << c.filter;
    }
}

TEST_F(FolderNamedAsScan, IsNotFoundByThePlugInsOpenFileAndTheLinkDialog)
{
    StartWith({tpAskHost});
    ASSERT_TRUE(OpenScan());
    Click(0);
    IPlugIn* host = Log().Host;
    ASSERT_TRUE(host);
    messages.Clear();
    EXPECT_EQ(host->OpenFile(dir.File("folder.spm").c_str()), -1);
    EXPECT_EQ(host->OpenFile(("+" + dir.File("folder.spm")).c_str()), -1);
    EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"File not found", "File not found"}));

    messages.Clear();
    dialogs.Choose(dir.File("folder.spm"), testsupport::OpenEntryFor(".spm"));
    dialogs.Choose(dir.File("folder.afm"), testsupport::OpenEntryFor(".afm"));
    modals.Then([](QDialog& d) {
        auto& form = dynamic_cast<TLinkDataForm&>(d);
        const std::size_t links = form.LinkList.size();
        form.btLoad->click();
        form.btLoad->click();
        EXPECT_EQ(form.LinkList.size(), links);
        form.btOK->click();
    });
    main->ADataLinkExecute();
    EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"File not found", "File not found"}));
}
