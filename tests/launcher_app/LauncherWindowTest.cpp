/*
 * Drives the launcher window as a user would and checks what it shows, fetches and leaves on disk.
 * Each test prepares the fake server and the scratch folder first, then starts and shows the
 * window, since start-up reads the catalogue and the first refresh fills the tool list. Afterwards
 * it compares controls, status texts, recorded messages and request counts. Tests that act in the
 * middle of a download set a timer or a signal handler before the click, because the click returns
 * only when the work is over.
 */
#include "CAboutDlg.h"
#include "CPictureFrame.h"
#include "CToolHarborDlg.h"
#include "CaptionFit.h"
#include "Install.h"
#include "LauncherArt.h"
#include "LauncherLayout.h"
#include "LauncherTestFixture.h"
#include "Paths.h"
#include "ScopedEnv.h"

#include <gtest/gtest.h>
#include <sys/time.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

namespace toolharbor::app {
namespace {

using thapptest::LauncherFixture;

// Reads the combo box itself, so the order of the lines is checked along with their names.
QStringList LineNames(LauncherFixture& f) {
  QStringList names;
  auto* combo = f.Control<QComboBox>(kIdLineList);
  for (int k = 0; k < combo->count(); ++k)
    names << combo->itemText(k);
  return names;
}

bool DownloadEnabled(LauncherFixture& f) {
  return f.Control<QPushButton>(kIdDownload)->isEnabled();
}
bool ExecuteEnabled(LauncherFixture& f) {
  return f.Control<QPushButton>(kIdExecute)->isEnabled();
}

// Start-up, one row per way the catalogue download and reading can go.
TEST(LauncherStartupTest, StatusTextsMessagesAndCaption) {
  // Each row pairs what the server and the disk offer with everything the user should then see.
  struct Case {
    const char* name;
    bool served;
    const char* servedText;   // catalogue served, when `served`
    const char* earlierFile;  // catalogue left by an earlier run, or nullptr
    StartupResult result;
    const char* caption;
    QStringList lines;
    const char* lastStatus;
    const char* message;  // nullptr: no message box
  };
  // The rows keep pointers into this string, so it has to live as long as the table.
  const std::string sample = thapptest::SampleCatalog();
  // A well-formed ini file, but without the section that lists the lines, so reading it must fail
  // although the download succeeds.
  const char* unreadable = "[Other]\nVersion=1\n";
  const Case cases[] = {
      {"downloaded",
       true,
       sample.c_str(),
       nullptr,
       StartupResult::kLoaded,
       "ToolHarbor v3.1 Vaveradad",
       {"Drives", "Sensors"},
       "Download  tools ini complete !",
       nullptr},
      {"download fails, no earlier file",
       false,
       nullptr,
       nullptr,
       StartupResult::kNoCatalog,
       "ToolHarbor",
       {},
       "Download tools ini fail !",
       "Download tools ini fail!\r\nPlease check the network!"},
      {"download fails, earlier file read",
       false,
       nullptr,
       sample.c_str(),
       StartupResult::kLoaded,
       "ToolHarbor v3.1 Vaveradad",
       {"Drives", "Sensors"},
       "Catalogue could not be downloaded; showing the copy from 2023-11-14 22:13",
       nullptr},
      {"downloaded but unreadable",
       true,
       unreadable,
       nullptr,
       StartupResult::kUnreadable,
       "ToolHarbor",
       {},
       "Analyze ini fail !",
       "Analyze ini fail!"},
      {"earlier file unreadable",
       false,
       nullptr,
       unreadable,
       StartupResult::kUnreadable,
       "ToolHarbor",
       {},
       "Analyze ini fail !",
       "Analyze ini fail!"},
  };
  // The earlier file's age is shown in local time.
  const fqtest::ScopedTimeZone utc("UTC");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fixture for each row brings an empty folder and server, so a catalogue saved by one
    // row cannot serve as the earlier file of the next.
    LauncherFixture f;
    // servedText is null in the rows that serve nothing and must not be turned into a string
    // there. An unserved URL is what makes the download fail.
    if (c.served)
      f.server.Serve(thapptest::kCatalogUrl, c.servedText);
    if (c.earlierFile) {
      const std::filesystem::path file = f.folder() / "tools_version.ini";
      thapptest::WriteFile(file, c.earlierFile);
      // Set after the file is written, since writing would renew its time. The stamp falls at
      // 22:13:20 UTC, and the expected text shows 22:13 without the seconds.
      const struct timeval times[2] = {{1700000000, 0}, {1700000000, 0}};
      ASSERT_EQ(::utimes(file.c_str(), times), 0);
    }
    EXPECT_EQ(f.Start(), c.result);
    // One request also in the failing rows: start-up does not retry.
    EXPECT_EQ(f.server.Requests(thapptest::kCatalogUrl), 1);
    EXPECT_EQ(f.window().windowTitle(), QString::fromUtf8(c.caption));
    EXPECT_EQ(LineNames(f), c.lines);
    ASSERT_FALSE(f.statusTexts.isEmpty());
    EXPECT_EQ(f.statusTexts.last(), QString::fromUtf8(c.lastStatus));
    // The bar is back at zero whichever way start-up went.
    EXPECT_EQ(f.Control<QProgressBar>(kIdProgress)->value(), 0);
    if (c.message == nullptr) {
      // A catalogue that could be shown, even an old one, is reported in the status line alone and
      // interrupts nobody.
      EXPECT_TRUE(f.messages.shown_.empty());
    } else {
      // Fatal on purpose, because the lines below index the first message.
      ASSERT_EQ(f.messages.shown_.size(), 1u);
      EXPECT_EQ(f.messages.shown_[0].text, c.message);
      EXPECT_EQ(f.messages.shown_[0].caption, platform::ApplicationName());
      EXPECT_EQ(f.messages.shown_[0].icon, platform::MessageIcon::Warning);
      EXPECT_EQ(f.messages.shown_[0].buttons, platform::MessageButtons::Ok);
    }
  }
}

TEST(LauncherStartupTest, WithoutCatalogueRefreshesChangeNothing) {
  LauncherFixture f;
  // Nothing is served, so start-up ends without a catalogue.
  f.Start();
  f.Show();
  f.window().refresh();
  EXPECT_TRUE(f.ToolNames().isEmpty());
  EXPECT_TRUE(f.VersionEntries().isEmpty());
  // Both buttons are enabled when the window opens; nothing ever set them.
  EXPECT_TRUE(DownloadEnabled(f));
  EXPECT_TRUE(ExecuteEnabled(f));
  EXPECT_FALSE(std::filesystem::exists(f.folder() / "Tools"));
  // The one request is the failed catalogue download. Neither showing the window nor refreshing it
  // tries again.
  EXPECT_EQ(f.server.TotalRequests(), 1);
}

TEST(LauncherStartupTest, UnreadableCatalogueLeavesButtonsDisabledAfterFirstRefresh) {
  LauncherFixture f;
  // The section that lists the lines is there, but it has no Version and there is no [Drives]
  // section. In contrast to the test above, a file was downloaded, and here the first refresh does
  // disable the buttons.
  f.server.Serve(thapptest::kCatalogUrl, "[Vaveradad_ToolsLine]\nLine01=Drives\n");
  f.Start();
  f.Show();
  EXPECT_TRUE(f.ToolNames().isEmpty());
  EXPECT_FALSE(DownloadEnabled(f));
  EXPECT_FALSE(ExecuteEnabled(f));
}

// Joins the faults one to a line. An empty string means none, so comparing with "" prints the
// whole list when the test fails.
std::string CaptionFaults(QWidget* window) {
  std::string text;
  for (const std::string& fault : fqtest::CaptionFaults(window))
    text += "\n  " + fault;
  return text;
}

// Buttons, the status line and the About box's texts show whole; Cancel,
// hidden until a download runs, is measured too.
TEST(LauncherWindowTest, EveryCaptionShowsWhole) {
  LauncherFixture f;
  f.ServeSample();
  f.Start();
  f.Show();
  EXPECT_EQ(CaptionFaults(&f.window()), "");
  CAboutDlg about;
  about.show();
  // The About box is not part of the fixture, so its pending layout and paint events are handled
  // here.
  QApplication::processEvents();
  EXPECT_EQ(CaptionFaults(&about), "");
}

TEST(LauncherWindowTest, FirstDisplayShowsFirstToolVersionsAndPictures) {
  LauncherFixture f;
  f.ServeSample();
  f.Start();
  // The tool list is filled by the first refresh, not by start-up.
  EXPECT_TRUE(f.ToolNames().isEmpty());
  f.Show();
  EXPECT_EQ(f.ToolNames(), QStringList({"Writer", "Reader", "Scope"}));
  EXPECT_EQ(f.Control<QListWidget>(kIdToolList)->currentRow(), 0);
  // The catalogue offers 2.0 and nothing is installed, so the only entry is the one marked as new,
  // which can be downloaded but not executed.
  EXPECT_EQ(f.VersionEntries(), QStringList({"v2.0 (New)"}));
  EXPECT_TRUE(DownloadEnabled(f));
  EXPECT_FALSE(ExecuteEnabled(f));
  EXPECT_TRUE(std::filesystem::is_directory(f.folder() / "Tools" / "Drives" / "Writer"));
  // The pictures keep these .bmp names on disk although the server delivers PNG data.
  EXPECT_TRUE(std::filesystem::exists(f.folder() / "Tools/Drives/Writer/Desc_Writer.bmp"));
  EXPECT_TRUE(std::filesystem::exists(f.folder() / "Tools/Drives/Writer/Writer.bmp"));
  EXPECT_FALSE(f.Control<CPictureFrame>(kIdDescriptionArea)->picture().isNull());
  EXPECT_FALSE(f.Control<CPictureFrame>(kIdImageArea)->picture().isNull());
  EXPECT_EQ(f.statusTexts.last(), "Download tools image complete !");
  EXPECT_TRUE(f.messages.shown_.empty());
}

TEST(LauncherWindowTest, VersionListAndButtonStatesFollowTheDisk) {
  LauncherFixture f;
  f.ServeSample();
  // Placed before start-up, so that the first refresh already finds it.
  thapptest::InstallProgram(f.folder(), "Drives", "Writer", "v1.0");
  // A version folder without the program is not installed.
  std::filesystem::create_directories(f.folder() / "Tools/Drives/Writer/v1.5/bin");
  // The catalogue's own version folder, present but without its program.
  std::filesystem::create_directories(f.folder() / "Tools/Drives/Writer/v2.0");
  f.Start();
  f.Show();
  // Of the three folders on disk only v1.0 holds its program. v1.5 is dropped, and v2.0 is listed
  // because the catalogue offers it, still marked as new.
  EXPECT_EQ(f.VersionEntries(), QStringList({"v1.0", "v2.0 (New)"}));
  // The first entry is selected: an installed version other than the
  // catalogue's.
  EXPECT_FALSE(DownloadEnabled(f));
  EXPECT_TRUE(ExecuteEnabled(f));
  // Moving to the new entry swaps the two buttons without any change on disk.
  f.SelectVersion(1);
  EXPECT_TRUE(DownloadEnabled(f));
  EXPECT_FALSE(ExecuteEnabled(f));

  // The catalogue's version installed: no (New) entry, Execute.
  thapptest::InstallProgram(f.folder(), "Drives", "Reader", "v2.0");
  // Reader's program appeared while Writer was selected. The change of tool reads the disk again
  // and finds it.
  f.SelectTool(1);
  EXPECT_EQ(f.VersionEntries(), QStringList({"v2.0"}));
  EXPECT_FALSE(DownloadEnabled(f));
  EXPECT_TRUE(ExecuteEnabled(f));
}

TEST(LauncherWindowTest, LineChangeListsItsToolsAndSelectsTheFirst) {
  LauncherFixture f;
  f.ServeSample();
  f.Start();
  f.Show();
  // Start from the third tool, so that row 0 after the change of line shows a new selection and
  // not one left over.
  f.SelectTool(2);
  f.SelectLine(1);
  EXPECT_EQ(f.ToolNames(), QStringList({"Probe"}));
  EXPECT_EQ(f.Control<QListWidget>(kIdToolList)->currentRow(), 0);
  EXPECT_TRUE(std::filesystem::is_directory(f.folder() / "Tools/Sensors/Probe"));
  // The change of line selects Probe by itself, and that selection fetches its picture just as a
  // click would.
  EXPECT_EQ(f.server.Requests(thapptest::ImageUrl("Probe")), 1);
}

TEST(LauncherWindowTest, LineWithoutToolsEmptiesTheListsAndDisablesTheButtons) {
  LauncherFixture f;
  f.ServeSample();
  // Replaces the sample catalogue but keeps its pictures. Spare is listed as a line and has no
  // section of its own, so it has no tools.
  f.server.Serve(thapptest::kCatalogUrl,
                 "[Vaveradad_ToolsLine]\nVersion=1\nLine01=Drives\nLine02=Spare\n"
                 "[Drives]\nTools01=Writer\n"
                 "[Writer]\nVaveradad_Version=2.0\nVaveradad_ExeName=bin/Writer.sh\n"
                 "Vaveradad_Image=" +
                     thapptest::ImageUrl("Writer") + "\n");
  f.Start();
  f.Show();
  // A picture must be showing first, or its absence after the change of line would prove nothing.
  ASSERT_FALSE(f.Control<CPictureFrame>(kIdImageArea)->picture().isNull());
  f.SelectLine(1);
  EXPECT_TRUE(f.ToolNames().isEmpty());
  EXPECT_TRUE(f.VersionEntries().isEmpty());
  EXPECT_FALSE(DownloadEnabled(f));
  EXPECT_FALSE(ExecuteEnabled(f));
  // No pictures of another tool beside empty lists.
  EXPECT_TRUE(f.Control<CPictureFrame>(kIdImageArea)->picture().isNull());
  // A refresh on the empty line must cope with having no selected tool and must not bring the old
  // tool back.
  f.window().refresh();
  EXPECT_TRUE(f.ToolNames().isEmpty());

  f.SelectLine(0);
  EXPECT_EQ(f.ToolNames(), QStringList({"Writer"}));
  EXPECT_TRUE(DownloadEnabled(f));
  EXPECT_FALSE(f.Control<CPictureFrame>(kIdImageArea)->picture().isNull());
  // Coming back shows the picture again without a second fetch.
  EXPECT_EQ(f.server.Requests(thapptest::ImageUrl("Writer")), 1);
}

TEST(LauncherWindowTest, UnusableToolGetsNoFoldersNoDownloadsAndNoButtons) {
  LauncherFixture f;
  f.ServeSample();
  // The first tool's name would lead out of its line's folder, and the second one's program path
  // out of its version folder. The first also names a picture that the server does have, so an
  // attempted fetch would succeed and be counted.
  f.server.Serve(thapptest::kCatalogUrl,
                 "[Vaveradad_ToolsLine]\nVersion=1\nLine01=Drives\n"
                 "[Drives]\nTools01=..\nTools02=Writer\n"
                 "[..]\nVaveradad_Version=1.0\nVaveradad_ExeName=a.sh\n"
                 "Vaveradad_Image=" +
                     thapptest::ImageUrl("Writer") +
                     "\n"
                     "[Writer]\nVaveradad_Version=1.0\nVaveradad_ExeName=..\\other.sh\n");
  f.Start();
  f.Show();
  // Both are still listed by name. Only their versions, folders and downloads are withheld.
  EXPECT_EQ(f.ToolNames(), QStringList({"..", "Writer"}));
  EXPECT_TRUE(f.VersionEntries().isEmpty());
  EXPECT_FALSE(DownloadEnabled(f));
  EXPECT_FALSE(ExecuteEnabled(f));
  f.SelectTool(1);
  EXPECT_TRUE(f.VersionEntries().isEmpty());
  EXPECT_FALSE(DownloadEnabled(f));
  EXPECT_FALSE(std::filesystem::exists(f.folder() / "Tools/Drives/Writer"));
  EXPECT_EQ(f.server.TotalRequests(), 1);  // the catalogue only
}

TEST(LauncherWindowTest, RefreshKeepsLineToolAndVersionWhileTheyExist) {
  LauncherFixture f;
  f.ServeSample();
  thapptest::InstallProgram(f.folder(), "Drives", "Scope", "v1.0");
  thapptest::InstallProgram(f.folder(), "Drives", "Scope", "v1.1");
  f.Start();
  f.Show();
  f.SelectTool(2);
  // Two installed versions and the catalogue's new one. The index used next depends on there being
  // this many.
  ASSERT_EQ(f.VersionEntries().size(), 3);
  // Kept as shown, because the text is used below as a folder name too. That works for an
  // installed entry, whose text is the bare version.
  const QString chosen = f.VersionEntries()[1];
  f.SelectVersion(1);
  // The counts and caption before the refreshes are the baseline: a refresh may read the disk but
  // must not use the network or rename the window.
  const int requests = f.server.TotalRequests();
  const QString caption = f.window().windowTitle();

  // Painted over and activated again.
  QEvent activate(QEvent::WindowActivate);
  // sendEvent delivers the event before it returns, so an event on the stack is fine here.
  QApplication::sendEvent(&f.window(), &activate);
  f.Settle();
  f.window().refresh();
  EXPECT_EQ(f.Control<QComboBox>(kIdLineList)->currentIndex(), 0);
  EXPECT_EQ(f.Control<QListWidget>(kIdToolList)->currentRow(), 2);
  EXPECT_EQ(f.Control<QComboBox>(kIdVersionList)->currentText(), chosen);
  EXPECT_TRUE(ExecuteEnabled(f));
  EXPECT_EQ(f.server.TotalRequests(), requests);
  EXPECT_EQ(f.window().windowTitle(), caption);

  // A version removed outside the launcher disappears from the list; the
  // selection falls back to the first entry.
  std::filesystem::remove_all(f.folder() / "Tools/Drives/Scope" / chosen.toStdString());
  f.window().refresh();
  // Only the version is lost. The line and the tool still exist, so the tool stays selected while
  // the version falls back.
  EXPECT_FALSE(f.VersionEntries().contains(chosen));
  EXPECT_EQ(f.Control<QComboBox>(kIdVersionList)->currentIndex(), 0);
  EXPECT_EQ(f.Control<QListWidget>(kIdToolList)->currentRow(), 2);
  // Tool folders removed meanwhile are made again.
  std::filesystem::remove_all(f.folder() / "Tools");
  f.window().refresh();
  EXPECT_TRUE(std::filesystem::is_directory(f.folder() / "Tools/Drives/Scope"));
  // The picture files went with the folder, yet the refresh that makes the folders again fetches
  // nothing.
  EXPECT_EQ(f.server.TotalRequests(), requests);
}

TEST(LauncherWindowTest, PicturesAreDownloadedOnceAndAFailureRetriedAtTheNextToolChange) {
  LauncherFixture f;
  f.ServeSample();
  // Must follow ServeSample(), which would put the picture back. The fetch now fails but is still
  // counted.
  f.server.Remove(thapptest::ImageUrl("Reader"));
  // A picture file that is present but not a picture: kept, never fetched.
  thapptest::WriteFile(f.folder() / "Tools/Drives/Scope/Desc_Scope.bmp", "not a picture");
  f.Start();
  f.Show();
  EXPECT_EQ(f.server.Requests(thapptest::ImageUrl("Writer")), 1);

  f.SelectTool(1);
  EXPECT_EQ(f.server.Requests(thapptest::ImageUrl("Reader")), 1);
  // The description picture arrived and the other did not, and the failure is what stays in the
  // status line.
  EXPECT_EQ(f.statusTexts.last(), "Download tools image fail !");
  EXPECT_TRUE(f.Control<CPictureFrame>(kIdImageArea)->picture().isNull());
  EXPECT_FALSE(f.Control<CPictureFrame>(kIdDescriptionArea)->picture().isNull());

  // Without remembering the failure, each refresh would ask the server again and hold up the
  // window.
  for (int k = 0; k < 3; ++k)
    f.window().refresh();
  EXPECT_EQ(f.server.Requests(thapptest::ImageUrl("Reader")), 1);

  f.SelectTool(2);
  // The existing file counts as the downloaded one, even though it cannot be shown, so the area
  // stays empty.
  EXPECT_EQ(f.server.Requests(thapptest::DescriptionUrl("Scope")), 0);
  EXPECT_TRUE(f.Control<CPictureFrame>(kIdDescriptionArea)->picture().isNull());
  EXPECT_FALSE(f.Control<CPictureFrame>(kIdImageArea)->picture().isNull());

  // The picture becomes available while Scope is selected, so going back to Reader is a change of
  // tool and allows the second attempt.
  f.server.Serve(thapptest::ImageUrl("Reader"), thapptest::SolidPng(8, 8, Qt::red));
  f.SelectTool(1);
  EXPECT_EQ(f.server.Requests(thapptest::ImageUrl("Reader")), 2);
  EXPECT_FALSE(f.Control<CPictureFrame>(kIdImageArea)->picture().isNull());
  // Away and back once more: the file is now on disk, so the count stays at 2.
  f.SelectTool(0);
  f.SelectTool(1);
  EXPECT_EQ(f.server.Requests(thapptest::ImageUrl("Reader")), 2);
  EXPECT_EQ(f.server.Requests(thapptest::ImageUrl("Writer")), 1);
  // A failed picture is reported in the status line and not in a message box.
  EXPECT_TRUE(f.messages.shown_.empty());
}

TEST(LauncherWindowTest, PictureDrawnAtTopLeftUnscaledBlendedAndCutAtTheArea) {
  LauncherFixture f;
  f.ServeSample();
  // Larger than any area: every pixel tells where it came from.
  QImage large(1600, 1200, QImage::Format_RGB32);
  for (int y = 0; y < large.height(); ++y) {
    // The pixel at (17, 3) is (17, 3, 77), so a shifted or scaled picture gives other values. PNG
    // is lossless, which allows an exact comparison.
    for (int x = 0; x < large.width(); ++x)
      large.setPixelColor(x, y, QColor(x % 256, y % 256, 77));
  }
  f.server.Serve(thapptest::ImageUrl("Writer"), thapptest::PngBytes(large));
  QImage translucent(50, 40, QImage::Format_ARGB32);
  // An alpha of 128 out of 255 is just over one half.
  translucent.fill(QColor(255, 0, 0, 128));
  f.server.Serve(thapptest::DescriptionUrl("Writer"), thapptest::PngBytes(translucent));
  f.Start();
  f.Show();

  auto* area = f.Control<CPictureFrame>(kIdImageArea);
  const QImage drawn = area->grab().toImage();
  // The picture has to exceed the area in both directions, or the bottom right sample would say
  // nothing about cutting.
  ASSERT_LT(drawn.width(), large.width());
  ASSERT_LT(drawn.height(), large.height());
  for (const QPoint& p :
       {QPoint(0, 0), QPoint(17, 3), QPoint(drawn.width() - 1, drawn.height() - 1)}) {
    EXPECT_EQ(drawn.pixelColor(p).rgb(), large.pixelColor(p).rgb()) << p.x() << "," << p.y();
  }

  auto* description = f.Control<CPictureFrame>(kIdDescriptionArea);
  const QImage blended = description->grab().toImage();
  const QColor inside = blended.pixelColor(10, 10);
  // Half red over the window's background colour.
  EXPECT_NEAR(inside.red(), (255 + kBackgroundRed) / 2, 2);
  EXPECT_NEAR(inside.green(), kBackgroundGreen / 2, 2);
  EXPECT_NEAR(inside.blue(), kBackgroundBlue / 2, 2);
  // The point lies outside the 50 by 40 picture, so it must keep the plain background.
  EXPECT_EQ(blended.pixelColor(60, 50), QColor(kBackgroundRed, kBackgroundGreen, kBackgroundBlue));
}

TEST(LauncherWindowTest, ProgressReachesBarAndStatusLineFromTheWorkerThread) {
  LauncherFixture f;
  f.ServeSample();
  // The steps apply to every fetch, the catalogue's included. The middle pair has a total of zero,
  // which must not be divided by.
  f.server.SetProgressSteps({{512, 2048}, {0, 0}, {2048, 2048}});
  QList<int> values;
  f.Start();
  // Connected after start-up, so the values of the catalogue download are not among those
  // collected.
  QObject::connect(f.Control<QProgressBar>(kIdProgress), &QProgressBar::valueChanged,
                   [&values](int value) { values << value; });
  f.Show();
  const QString url = QString::fromStdString(thapptest::ImageUrl("Writer"));
  EXPECT_TRUE(f.statusTexts.contains("Download 512 of 2048 bytes, " + url));
  EXPECT_TRUE(f.statusTexts.contains("Download 0 of 0 bytes, " + url));
  // 25, then 0 for the unknown total, then 100, then 0 when the picture ends.
  const QList<int> expected = {25, 0, 100, 0};
  // Only the first picture's values are compared, since the second one adds its own. 512 of 2048
  // gives the 25.
  EXPECT_EQ(values.mid(0, 4), expected);
  EXPECT_EQ(f.Control<QProgressBar>(kIdProgress)->value(), 0);
  // Progress text posted at the end never overwrites the closing text.
  EXPECT_EQ(f.statusTexts.last(), "Download tools image complete !");
  EXPECT_TRUE(f.server.RanOffUiThread());
}

TEST(LauncherWindowTest, UserInputIsKeptOutWhileADownloadRuns) {
  LauncherFixture f;
  f.ServeSample();
  f.Start();
  f.Show();
  // The worker stays inside the transfer until the promise is fulfilled, so the timer's checks
  // below run while the download is certainly going on.
  std::promise<void> release;
  std::future<void> released = release.get_future();
  f.server.SetDuringTransfer(thapptest::ToolUrl("Writer"),
                             [&released](const std::atomic<bool>*) { released.wait(); });
  f.window().activateWindow();
  // Shortcuts need an active window. Without one the menu could stay closed for that reason alone,
  // and the check would prove nothing.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window()));
  // Each of these starts as the opposite of what is expected, so a timer that did not fire would
  // fail the test.
  bool closed = true;
  bool busyDuring = false;
  bool menuDuring = true;
  bool cancelInPlace = false;
  // Set before the click, because the click comes back only after the download. The timer fires in
  // the event handling that goes on meanwhile.
  QTimer::singleShot(20, [&] {
    busyDuring = f.window().isBusy();
    // Cancel takes the place of the two buttons for as long as the download runs.
    cancelInPlace = f.Control<QPushButton>(kIdCancel)->isVisible() &&
                    !f.Control<QPushButton>(kIdDownload)->isVisible() &&
                    !f.Control<QPushButton>(kIdExecute)->isVisible();
    QTest::keyClick(&f.window(), Qt::Key_F10, Qt::ShiftModifier);
    menuDuring = f.window().windowMenu()->isVisible();
    // A click, a change of row and an Escape are tried in turn. None of them may start a second
    // download, move the selection or close the window.
    QTest::mouseClick(f.Control<QPushButton>(kIdDownload), Qt::LeftButton);
    QTest::keyClick(f.Control<QListWidget>(kIdToolList), Qt::Key_Down);
    QTest::keyClick(f.Control<QListWidget>(kIdToolList), Qt::Key_Escape);
    closed = f.window().close();
    // Has to come last: it lets the transfer end, and without it the worker would wait for ever.
    release.set_value();
  });
  f.Control<QPushButton>(kIdDownload)->click();
  f.Settle();
  EXPECT_TRUE(busyDuring);
  EXPECT_TRUE(cancelInPlace);
  EXPECT_FALSE(menuDuring);
  // Closing asked first; the recorded answer was no.
  EXPECT_FALSE(closed);
  // Exactly one question, the one from close(). Had the Escape got through, it could have asked as
  // well.
  ASSERT_EQ(f.messages.shown_.size(), 1u);
  EXPECT_EQ(f.messages.shown_[0].text, kStopQuestion);
  EXPECT_TRUE(f.window().isVisible());
  EXPECT_FALSE(f.Control<QPushButton>(kIdCancel)->isVisible());
  EXPECT_TRUE(f.Control<QPushButton>(kIdDownload)->isVisible());
  EXPECT_FALSE(f.window().isBusy());
  EXPECT_EQ(f.server.Requests(thapptest::ToolUrl("Writer")), 1);
  EXPECT_EQ(f.Control<QListWidget>(kIdToolList)->currentRow(), 0);
  // The archive was not served, so the transfer fails once released. The text also shows that the
  // refused close did not cancel it.
  EXPECT_EQ(f.statusTexts.last(), "Download fail !");
  // Input reaches the window again afterwards.
  QTest::keyClick(f.Control<QListWidget>(kIdToolList), Qt::Key_Down);
  f.Settle();
  EXPECT_EQ(f.Control<QListWidget>(kIdToolList)->currentRow(), 1);
}

// Waits on the worker until the window's cancel flag is set, at most ten
// seconds.
void WaitForCancel(const std::atomic<bool>* cancel) {
  // 2000 waits of 5 ms make the ten seconds. If they run out, the flag is still clear and the
  // fetch goes on to its normal end, so a missing cancel fails the test instead of hanging it.
  for (int k = 0; k < 2000 && !cancel->load(); ++k)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

TEST(LauncherWindowTest, ShowsItselfFirstAndTheCatalogueDownloadCanBeCancelled) {
  LauncherFixture f;
  f.ServeSample();
  f.server.SetDuringTransfer(thapptest::kCatalogUrl, WaitForCancel);
  // Created and shown by hand, because Start() would run the start-up before the window is
  // visible.
  f.Create();
  f.window().show();
  bool shownDuring = false;
  bool busyDuring = false;
  QTimer::singleShot(20, [&] {
    shownDuring = f.window().isVisible();
    busyDuring = f.window().isBusy();
    QTest::mouseClick(f.Control<QPushButton>(kIdCancel), Qt::LeftButton);
  });
  // The catalogue is served, but the cancel makes the fetch fail, and the folder holds no earlier
  // copy to fall back on.
  EXPECT_EQ(f.window().start(), StartupResult::kNoCatalog);
  EXPECT_TRUE(shownDuring);
  EXPECT_TRUE(busyDuring);
  EXPECT_EQ(f.statusTexts.last(), "Download tools ini cancelled !");
  // The user stopped it: no message about a network failure.
  EXPECT_TRUE(f.messages.shown_.empty());
  EXPECT_EQ(f.window().windowTitle(), "ToolHarbor");

  // Not cancelled, the shown window fills itself once the catalogue is read.
  LauncherFixture g;
  g.ServeSample();
  g.Create();
  g.window().show();
  EXPECT_EQ(g.window().start(), StartupResult::kLoaded);
  // The window was shown before it had a catalogue, so the refresh that fills it is still queued
  // when start() returns.
  g.Settle();
  EXPECT_EQ(g.ToolNames(), QStringList({"Writer", "Reader", "Scope"}));
  // The catalogue and the pictures are fetched under different limits, each seen here as the
  // server received it.
  EXPECT_EQ(g.server.Cap(thapptest::kCatalogUrl), toolharbor::kCatalogMaxBytes);
  EXPECT_EQ(g.server.Cap(thapptest::ImageUrl("Writer")), toolharbor::kPictureMaxBytes);
}

// Many small entries make an unpacking that lasts; the window stays
// responsive during it, and its Cancel stops it with nothing installed.
TEST(LauncherWindowTest, AnUnpackingRunsOffTheUiThreadAndCanBeCancelled) {
  LauncherFixture f;
  f.ServeSample();
  // The archive has a single top folder, followed by the program the catalogue names and then
  // 20000 files of one byte.
  std::vector<thapptest::ZipItem> items = {{"writer-2.0/", "", true},
                                           {"writer-2.0/bin/", "", true},
                                           {"writer-2.0/bin/Writer.sh", "#!/bin/sh\n"}};
  for (int k = 0; k < 20000; ++k)
    items.push_back({"writer-2.0/data/f" + std::to_string(k), "x"});
  f.server.Serve(thapptest::ToolUrl("Writer"), thapptest::ZipBytes(items));
  f.Start();
  f.Show();
  bool cancelledDuringUnpack = false;
  QObject::connect(
      f.Control<QProgressBar>(kIdProgress), &QProgressBar::valueChanged, [&](int value) {
        // The text tells the two phases apart: a value above zero while "Download complete !" is
        // the last text belongs to the unpacking. The flag keeps later values from clicking again.
        if (value > 0 && !cancelledDuringUnpack && f.statusTexts.last() == "Download complete !") {
          cancelledDuringUnpack = true;
          QTest::mouseClick(f.Control<QPushButton>(kIdCancel), Qt::LeftButton);
        }
      });
  f.Control<QPushButton>(kIdDownload)->click();
  f.Settle();
  EXPECT_TRUE(cancelledDuringUnpack);
  EXPECT_EQ(f.statusTexts.last(), "Cancelled !");
  // Only the pictures remain. The listing includes hidden names, so a half-filled working folder
  // left in here would show up as well.
  EXPECT_EQ(thapptest::ListFolder(f.folder() / "Tools/Drives/Writer"),
            QStringList({"Desc_Writer.bmp", "Writer.bmp"}));
  EXPECT_TRUE(DownloadEnabled(f));
  // Above zero means that a limit was passed at all, and it may not exceed what an installation is
  // allowed to take up.
  EXPECT_GT(f.server.Cap(thapptest::ToolUrl("Writer")), 0u);
  EXPECT_LE(f.server.Cap(thapptest::ToolUrl("Writer")), toolharbor::kDefaultMaxInstallBytes);
}

TEST(LauncherWindowTest, ClosingWhileBusyAsksThenCancelsAndCloses) {
  LauncherFixture f;
  f.ServeSample();
  f.Start();
  f.Show();
  // Nothing but a cancel ends this transfer early, so the prompt end must come from the answer to
  // the question.
  f.server.SetDuringTransfer(thapptest::ToolUrl("Writer"), WaitForCancel);
  bool closedAtOnce = true;
  QTimer::singleShot(20, [&] {
    // The answer has to be in place before close() asks for it.
    f.messages.answers_ = {platform::MessageAnswer::Yes};
    closedAtOnce = f.window().close();
  });
  f.Control<QPushButton>(kIdDownload)->click();
  f.Settle();
  // close() reports false even after a yes, since the download must stop first. The window closes
  // itself afterwards, as the check that it is hidden shows.
  EXPECT_FALSE(closedAtOnce);
  ASSERT_EQ(f.messages.shown_.size(), 1u);
  EXPECT_EQ(f.messages.shown_[0].text, kStopQuestion);
  EXPECT_EQ(f.messages.shown_[0].buttons, platform::MessageButtons::YesNo);
  EXPECT_EQ(f.statusTexts.last(), "Cancelled !");
  EXPECT_FALSE(f.window().isVisible());
  // The version folder must not exist after the cancel, or a later look at the disk would find an
  // unfinished version.
  EXPECT_FALSE(std::filesystem::exists(f.folder() / "Tools/Drives/Writer/v2.0"));
}

TEST(LauncherWindowTest, AnUnsignedProgramIsInstalledOnlyAfterAYesAndStartsOnlyUnchanged) {
  LauncherFixture f;
  f.ServeSample();
  // The program is expected in v2.0/bin, so the archive's own top folder, writer-2.0, is not
  // carried over to the disk.
  f.server.Serve(thapptest::ToolUrl("Writer"),
                 thapptest::ZipBytes({{"writer-2.0/", "", true},
                                      {"writer-2.0/bin/", "", true},
                                      {"writer-2.0/bin/Writer.sh", "#!/bin/sh\nexit 0\n"}}));
  const std::filesystem::path program = f.folder() / "Tools/Drives/Writer/v2.0/bin/Writer.sh";
  f.Start();
  f.Show();
  f.messages.answers_ = {platform::MessageAnswer::No};
  f.Control<QPushButton>(kIdDownload)->click();
  f.Settle();
  ASSERT_EQ(f.messages.shown_.size(), 1u);
  EXPECT_EQ(f.messages.shown_[0].text, toolharbor::kUnsignedQuestion);
  EXPECT_EQ(f.messages.shown_[0].buttons, platform::MessageButtons::YesNo);
  // The question comes after the transfer, so the completed download is reported even though the
  // answer is no.
  EXPECT_TRUE(f.statusTexts.contains("Download complete !"));
  EXPECT_EQ(f.statusTexts.last(), "Not installed: no publisher signature");
  // Two steps up from bin/Writer.sh is the v2.0 folder itself, so a refusal leaves no empty
  // version folder either.
  EXPECT_FALSE(std::filesystem::exists(program.parent_path().parent_path()));
  EXPECT_TRUE(DownloadEnabled(f));

  f.messages.answers_ = {platform::MessageAnswer::Yes};
  // The refused version is still offered, and the same button runs the whole download again.
  f.Control<QPushButton>(kIdDownload)->click();
  f.Settle();
  EXPECT_TRUE(std::filesystem::is_regular_file(program));
  EXPECT_FALSE(DownloadEnabled(f));
  EXPECT_TRUE(ExecuteEnabled(f));
  // The installation names the version as installed at once.
  EXPECT_EQ(f.VersionEntries(), QStringList({"v2.0 (unsigned)"}));
  EXPECT_EQ(f.Control<QComboBox>(kIdVersionList)->currentIndex(), 0);
  // The mark has to survive a refresh, which builds the list again from the disk.
  f.window().refresh();
  EXPECT_EQ(f.VersionEntries(), QStringList({"v2.0 (unsigned)"}));
  EXPECT_TRUE(ExecuteEnabled(f));

  f.Control<QPushButton>(kIdExecute)->click();
  EXPECT_EQ(f.statusTexts.last(), "Started Writer v2.0 without a valid publisher signature");
  // The new text has the same length as the old, so only a comparison of the contents can notice
  // the change.
  thapptest::WriteFile(program, "#!/bin/sh\nexit 1\n");
  f.Control<QPushButton>(kIdExecute)->click();
  // The yes given at installation covers the program as it was then. Once it has changed, Execute
  // refuses to start it.
  EXPECT_EQ(f.statusTexts.last(), "Execute refused: no publisher signature");
}

TEST(LauncherWindowTest, FailedArchiveDownloadReportsAndLeavesNothing) {
  LauncherFixture f;
  f.ServeSample();
  f.Start();
  f.Show();
  // ServeSample() serves no archives, so this click runs into a failed fetch.
  f.Control<QPushButton>(kIdDownload)->click();
  f.Settle();
  EXPECT_EQ(f.statusTexts.last(), "Download fail !");
  // The button is enabled again, so the user can try once more.
  EXPECT_TRUE(DownloadEnabled(f));
  EXPECT_FALSE(ExecuteEnabled(f));
  EXPECT_EQ(thapptest::ListFolder(f.folder() / "Tools/Drives/Writer"),
            QStringList({"Desc_Writer.bmp", "Writer.bmp"}));
}

TEST(LauncherWindowTest, LayoutFollowsTheDialogUnitsOfItsFont) {
  LauncherFixture f;
  f.ServeSample();
  f.Start();
  CToolHarborDlg& window = f.window();
  // Dialog units depend on the font, so the expected pixels are computed from the window's own
  // font and not written down as numbers.
  const platform::BaseUnits units = platform::DialogBaseUnits(window.font());
  ASSERT_GT(units.width, 0);
  EXPECT_EQ(window.width(), platform::DuToPixelsX(kLauncherWidthDu, units));
  EXPECT_EQ(window.height(), platform::DuToPixelsY(kLauncherHeightDu, units));
  for (const LauncherControl& control : kLauncherControls) {
    // The strip has a fixed size in pixels and is checked separately below.
    if (control.id == kIdStrip)
      continue;
    QWidget* widget = platform::FindControl(&window, control.id);
    // Fatal, because the geometry checks that follow use the pointer.
    ASSERT_NE(widget, nullptr) << control.id;
    const platform::PixelRect expected = platform::DuToPixels(control.rect, units);
    EXPECT_EQ(widget->x(), expected.x) << control.id;
    EXPECT_EQ(widget->y(), expected.y) << control.id;
    EXPECT_EQ(widget->width(), expected.width) << control.id;
    // A drop-down's rectangle includes its opened list.
    if (qobject_cast<QComboBox*>(widget) == nullptr) {
      EXPECT_EQ(widget->height(), expected.height) << control.id;
    } else {
      EXPECT_LT(widget->height(), expected.height) << control.id;
    }
  }
  QWidget* strip = platform::FindControl(&window, kIdStrip);
  EXPECT_EQ(strip->geometry(), QRect(0, 0, kStripWidth, kStripHeight));
  const QImage stripImage = makeStripImage();
  EXPECT_EQ(stripImage.size(), QSize(30, 583));
  EXPECT_EQ(stripImage.depth(), 24);

  // Tab order: line list, tool list, version list, Download, Execute.
  QWidget* widget = f.Control<QWidget>(kIdLineList);
  for (int id : {kIdToolList, kIdVersionList, kIdDownload, kIdExecute}) {
    widget = widget->nextInFocusChain();
    // The focus chain also holds widgets that take no focus, such as labels, and Tab passes over
    // them.
    while (widget->focusPolicy() == Qt::NoFocus)
      widget = widget->nextInFocusChain();
    EXPECT_EQ(platform::ControlId(widget), id);
  }

  EXPECT_EQ(window.palette().color(QPalette::Window), QColor(253, 250, 255));
  EXPECT_EQ(window.palette().color(QPalette::Base), QColor(253, 250, 255));
  EXPECT_EQ(window.palette().color(QPalette::WindowText), QColor(Qt::black));
  EXPECT_EQ(window.font().pointSize(), 8);
  EXPECT_TRUE(f.Control<QLabel>(kIdStatus)->alignment() & Qt::AlignHCenter);
  EXPECT_EQ(f.Control<QProgressBar>(kIdProgress)->maximum(), 100);
  // The window was started but not shown, so no refresh has set the buttons yet.
  EXPECT_TRUE(DownloadEnabled(f));
  EXPECT_TRUE(ExecuteEnabled(f));
}

TEST(LauncherWindowTest, WindowMenuOpensAboutBoxAndHelp) {
  LauncherFixture f;
  f.ServeSample();
  f.Start();
  f.Show();
  QMenu* menu = f.window().windowMenu();
  ASSERT_EQ(menu->actions().size(), 2);
  // No window manager menu of the program's own: the keyboard opens this one.
  f.window().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window()));
  for (QKeyCombination keys : {QKeyCombination(Qt::ShiftModifier, Qt::Key_F10),
                               QKeyCombination(Qt::NoModifier, Qt::Key_Menu)}) {
    // The keys go to the list, which normally has the focus, so this also shows that they reach
    // the window from a child.
    QTest::keyClick(f.Control<QListWidget>(kIdToolList), keys.key(), keys.keyboardModifiers());
    EXPECT_TRUE(menu->isVisible()) << keys.key();
    // Closed again, so that the next key has to open it by itself.
    menu->hide();
  }
  // And a right click on the left strip.
  QWidget* strip = platform::FindControl(&f.window(), kIdStrip);
  ASSERT_EQ(strip->contextMenuPolicy(), Qt::CustomContextMenu);
  // The signal is emitted directly, which tests the window's reaction without depending on how the
  // platform turns a click into a menu request.
  emit strip->customContextMenuRequested(QPoint(5, 40));
  EXPECT_TRUE(menu->isVisible());
  menu->hide();
  EXPECT_EQ(menu->actions()[0]->text(), QString::fromUtf8("關於 ToolHarbor(&A)..."));

  // Without a help file, Help is hidden and opens nothing.
  EXPECT_FALSE(menu->actions()[1]->isVisible());
  // The command is sent directly, past the hidden entry, and must still open nothing.
  f.window().systemCommand(kCommandHelp);
  EXPECT_TRUE(f.opened.empty());
  thapptest::WriteFile(f.folder() / "Help.chm", "help");
  // The menu is opened again after the file appears, since the entry is expected to follow the
  // disk at that moment.
  emit strip->customContextMenuRequested(QPoint(5, 40));
  EXPECT_TRUE(menu->actions()[1]->isVisible());
  menu->hide();

  menu->actions()[1]->trigger();
  ASSERT_EQ(f.opened.size(), 1u);
  EXPECT_EQ(f.opened[0], f.folder() / "Help.chm");

  // The low four bits of a command do not matter; unknown commands do nothing.
  f.window().systemCommand(kCommandHelp | 0x3);
  EXPECT_EQ(f.opened.size(), 2u);
  f.window().systemCommand(0xF060);
  EXPECT_EQ(f.opened.size(), 2u);

  QString caption;
  QStringList texts;
  QString okText;
  QFont font;
  // The About box is modal and holds up the trigger below until it is closed. The timer runs
  // inside it, notes what it shows and presses its button.
  QTimer::singleShot(0, [&] {
    QWidget* about = QApplication::activeModalWidget();
    ASSERT_NE(qobject_cast<CAboutDlg*>(about), nullptr);
    caption = about->windowTitle();
    font = about->font();
    for (QLabel* label : about->findChildren<QLabel*>()) {
      if (!label->text().isEmpty())
        texts << label->text();
    }
    auto* ok = qobject_cast<QPushButton*>(platform::FindControl(about, kIdAboutOk));
    ASSERT_NE(ok, nullptr);
    okText = ok->text();
    ok->click();
  });
  menu->actions()[0]->trigger();
  // Compared from copies, because the box is already closed by now.
  EXPECT_EQ(caption, QString::fromUtf8("關於 ToolHarbor"));
  EXPECT_TRUE(texts.contains(QString::fromUtf8("ToolHarbor, 1.0 版")));
  EXPECT_EQ(okText, QString::fromUtf8("確定"));
  // The box has a font of its own, one point larger than the 8 points of the main window.
  EXPECT_EQ(font.pointSize(), 9);
  EXPECT_EQ(font.family(), aboutFont().family());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(LauncherWindowTest, EnterAndEscapeCloseTheWindow) {
  for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
    // Each key closes the window, so the next one needs a new fixture.
    LauncherFixture f;
    f.ServeSample();
    f.Start();
    f.Show();
    QTest::keyClick(f.Control<QListWidget>(kIdToolList), static_cast<Qt::Key>(key));
    EXPECT_FALSE(f.window().isVisible()) << key;
    // Enter and Escape both close the window, and only the result tells an accepted dialog from a
    // rejected one.
    EXPECT_EQ(f.window().result(), key == Qt::Key_Return ? QDialog::Accepted : QDialog::Rejected);
  }
}

}  // namespace
}  // namespace toolharbor::app
