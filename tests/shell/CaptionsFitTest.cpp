// Every caption of FlashQuill's windows shows whole, in the language the
// environment picks (this suite runs once per language), with the dialog
// font the program installs.
#include "CAboutDlg.h"
#include "CCustomerSettingDlg.h"
#include "CFlashQuillDlg.h"
#include "CGenerateFormDlg.h"
#include "CHexDialogs.h"
#include "CHistoryDlg.h"
#include "CInsertISPDlg.h"
#include "CMainFlashDlg.h"
#include "COffLineModeDlg.h"
#include "CSelectAreaDlg.h"
#include "CVqpViewDlg.h"
#include "CaptionFit.h"
#include "ControlIds.h"
#include "Dialog.h"
#include "Files.h"
#include "HistoryStore.h"
#include "MessageService.h"
#include "ProgramTree.h"
#include "QtMessageDispatcher.h"
#include "Settings.h"
#include "SimulatedLibraryFixture.h"
#include "SimulatedTarget.h"
#include "TempDir.h"
#include "Texts.h"
#include "VersionNote.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>

#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

// The About box reads the program's version from this note.
VQ_VERSION_NOTE(1, 0, 0, 0, "1.0.0.0", "velquor Technology Co., Ltd.");

namespace fq::shell {
namespace {

using testing::IsEmpty;
namespace id = fq::texts::id;

// LANG alone picks the language, for the fonts as for the texts: the suite
// is registered once with an English and once with a Chinese LANG.
[[maybe_unused]] const bool kLangRules =
    unsetenv("LC_ALL") == 0 && unsetenv("LC_CTYPE") == 0 && unsetenv("LC_MESSAGES") == 0;

// Goes through the same UserLocaleName() that the fixture gives the window, so both start from one
// source.
int EnvironmentLanguage() {
  return DefaultLanguageForLocale(UserLocaleName());
}

// Puts each fault on a line of its own, so a failed comparison with the empty string lists them
// all at once. An empty result means that no caption is cut.
std::string Faults(QWidget* window) {
  std::string text;
  for (const std::string& fault : fqtest::CaptionFaults(window))
    text += "\n  " + fault;
  return text;
}

// The main window on the library's simulated adapter, in a scratch folder.
struct CaptionsFixture : SimulatedLibraryFixture {
  // Declared before the window, which holds a pointer to it, and therefore destroyed after it.
  fq::buffer::DialogInsertAreaChooser chooser{nullptr};
  std::unique_ptr<CFlashQuillDlg> window;

  // The language is not set here: it has to come from the locale name, as in the program.
  // versionFile is the test's own executable, the file that carries the version note above.
  CaptionsFixture() {
    ShellEnvironment environment;
    environment.programPath = (dir / "flashquill").string();
    environment.appName = "flashquill";
    environment.localeName = UserLocaleName();
    environment.versionFile = platform::CurrentExecutablePath();
    window = std::make_unique<CFlashQuillDlg>(environment, state, WindowAnswers{&chooser});
    window->show();
    // Lets pending show and layout events run, so that later measurements see final sizes.
    QApplication::processEvents();
  }
  // The window changed the shared language index, so it is put back to English for whatever runs
  // next in the process.
  ~CaptionsFixture() override { fq::texts::SetLanguageIndex(fq::texts::kEnglish); }
};

TEST_F(CaptionsFixture, TheWindowFollowsTheEnvironmentsLanguage) {
  // Without this the two registrations could test one language twice.
  EXPECT_EQ(EnvironmentLanguage(), FQ_EXPECTED_LANGUAGE);
  // The check before this one ties the registration to the locale; this one ties the window's
  // actual texts to it.
  EXPECT_EQ(fq::texts::LanguageIndex(), FQ_EXPECTED_LANGUAGE);
  // QFontInfo names the font really in use, not the one asked for. With a substitute font the
  // widths measured in this suite would say nothing about the program.
  EXPECT_EQ(QFontInfo(window->font()).family(), QStringLiteral("Tahoma"));
}

// Every part brings its own option captions into the panel: walk them all.
TEST_F(CaptionsFixture, MainWindowAndFlashPageShowEveryCaptionForEveryPart) {
  auto* types = qobject_cast<QComboBox*>(platform::FindControl(window.get(), id::kTypeList));
  auto* series = qobject_cast<QComboBox*>(platform::FindControl(window.get(), id::kSeriesList));
  auto* parts = qobject_cast<QComboBox*>(platform::FindControl(window.get(), id::kPartList));
  ASSERT_TRUE(types != nullptr && series != nullptr && parts != nullptr);
  int seen = 0;
  // Picking a type refills the series and picking a series refills the parts, so the inner counts
  // are read again in each loop condition and must not be stored beforehand.
  for (int t = 0; t < types->count(); ++t) {
    types->setCurrentIndex(t);
    for (int s = 0; s < series->count(); ++s) {
      series->setCurrentIndex(s);
      for (int p = 0; p < parts->count(); ++p) {
        parts->setCurrentIndex(p);
        QApplication::processEvents();
        ASSERT_NE(state.CurrentPart, nullptr);
        SCOPED_TRACE(parts->currentText().toStdString());
        EXPECT_EQ(Faults(window.get()), "");
        ++seen;
      }
    }
  }
  // Guards against an empty or one-entry list, with which the loops would pass after checking next
  // to nothing.
  EXPECT_GT(seen, 1);
}

// The page (416 x 147 units) in the tab control (425 x 168 units, with its
// tabs): only the tab's frame is left beside it, and no more than the tabs'
// row below it.
TEST_F(CaptionsFixture, FlashPageFillsItsTab) {
  const QWidget* area = window->FlashPageArea();
  const QWidget* page = window->FlashPage();
  const platform::BaseUnits units = platform::DialogBaseUnits(window->font());
  EXPECT_LE(page->width(), area->width());
  // The page may be narrower than the area by less than 425 - 416 = 9 horizontal dialog units;
  // together with the check above, it neither overflows nor leaves a gap.
  EXPECT_GT(page->width(), area->width() - platform::DuToPixelsX(425 - 416, units));
  EXPECT_LE(page->height(), area->height());
  // The same for the height: 168 - 147 = 21 units, less 12, allows a gap of under 9 vertical
  // units. Vertical and horizontal units differ in pixels, hence the separate conversions.
  EXPECT_GT(page->height(), area->height() - platform::DuToPixelsY(168 - 147 - 12, units));
}

// Each dialog as the program opens it, in the fixture's language.
struct DialogCase {
  const char* name;
  // A factory and not a finished dialog, because the table is built before any QApplication or
  // fixture exists, and a widget cannot be created that early.
  std::function<std::unique_ptr<QWidget>(CaptionsFixture&)> make;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const DialogCase& dialog, std::ostream* out) {
  *out << dialog.name;
}

fq::isp::IspCodeRequest IspRequest(bool bufferEmpty) {
  fq::isp::IspCodeRequest request;
  request.bufferEmpty = bufferEmpty;
  return request;
}

// The History dialog on a scratch history: empty, with rows of both
// results, or unreadable.
enum class HistoryKind { Empty, WithRows, Unreadable };

// For Empty nothing is written, so the dialog gets a path with no file behind it. The function
// returns a value and can only use EXPECT, so the store is tested for null again before rows are
// added.
std::unique_ptr<QWidget> HistoryDialog(CaptionsFixture& f, HistoryKind kind) {
  const std::filesystem::path file = f.dir / "history.sqlite";
  if (kind == HistoryKind::WithRows) {
    std::string error;
    auto store = fq::history::HistoryStore::Open(file.string(), error);
    EXPECT_NE(store, nullptr) << error;
    // One passed and one failed run, so that the captions for both results are on show. Their time
    // is the same; the ID and the result differ.
    for (bool passed : {true, false}) {
      fq::history::HistoryRun run;
      run.id = fq::history::NewRunId();
      run.timeUtc = 1797379200;
      run.station = "bench-7";
      run.command = "program";
      run.part = "KDR1016A";
      run.fileName = "motor.hex";
      run.bufferChecksum = "1A2B";
      run.chipChecksum = "1A2B";
      run.passed = passed;
      run.resultText = passed ? "Update Target ok !" : "Program code failed !";
      if (store != nullptr) {
        EXPECT_TRUE(store->Add(run, error)) << error;
      }
    }
  } else if (kind == HistoryKind::Unreadable) {
    // An SQLite file starts with a fixed header text, so 4096 letters x are refused as no
    // database. A file of no bytes would not do, since SQLite takes that for an empty database.
    fqtest::WriteFile(file, std::string(4096, 'x'));
  }
  return std::make_unique<fq::history::CHistoryDlg>(file.string(),
                                                    (f.dir / "history.ini").string());
}

fq::buffer::InsertAreaRequest AreaRequest(bool codeOnly) {
  fq::buffer::InsertAreaRequest request;
  request.codeOnly = codeOnly;
  return request;
}

const DialogCase kDialogs[] = {
    {"InsertIspEmptyBuffer",
     [](CaptionsFixture&) { return std::make_unique<fq::isp::CInsertISPDlg>(IspRequest(true)); }},
    {"InsertIspLoadedBuffer",
     [](CaptionsFixture&) { return std::make_unique<fq::isp::CInsertISPDlg>(IspRequest(false)); }},
    {"SelectAreaCodeOnly",
     [](CaptionsFixture&) {
       return std::make_unique<fq::buffer::CSelectAreaDlg>(AreaRequest(true));
     }},
    {"SelectAreaWithData",
     [](CaptionsFixture&) {
       return std::make_unique<fq::buffer::CSelectAreaDlg>(AreaRequest(false));
     }},
    {"GoToOffset",
     [](CaptionsFixture&) { return std::make_unique<fq::buffer::CGoToOffsetDlg>(0x8000); }},
    {"FindBytes",
     [](CaptionsFixture&) {
       return std::make_unique<fq::buffer::CFindBytesDlg>(
           [](const std::vector<std::uint8_t>&, bool) { return fq::hexedit::FindHit{}; });
     }},
    {"CustomerString",
     [](CaptionsFixture&) { return std::make_unique<fq::project::CCustomerSettingDlg>(); }},
    {"RequestQuestion",
     [](CaptionsFixture&) { return std::make_unique<fq::project::CGenerateFormDlg>(); }},
    {"RequestForm",
     [](CaptionsFixture& f) {
       // Dereferences CurrentPart, which is why the test body asserts that a part is selected
       // before it calls make.
       return std::make_unique<fq::project::CVqpViewDlg>(f.state.ctx, *f.state.CurrentPart);
     }},
    {"OffLine",
     [](CaptionsFixture& f) {
       return std::make_unique<fq::project::COffLineModeDlg>(f.state.ctx, 0xFFF0);
     }},
    {"HistoryEmpty", [](CaptionsFixture& f) { return HistoryDialog(f, HistoryKind::Empty); }},
    {"HistoryWithRows", [](CaptionsFixture& f) { return HistoryDialog(f, HistoryKind::WithRows); }},
    {"HistoryUnreadable",
     [](CaptionsFixture& f) { return HistoryDialog(f, HistoryKind::Unreadable); }},
    {"About",
     [](CaptionsFixture&) {
       CAboutDlg::Facts facts;
       facts.appName = "FlashQuill";
       facts.appVersionText = "1.0.0.0";
       facts.companyText = "velquor Technology Co., Ltd.";
       facts.libraryVersionText = "1.0.0.0";
       return std::make_unique<CAboutDlg>(facts, nullptr);
     }},
};

// Each case gets a fresh main window and scratch folder, so history files written for one cannot
// show up in another.
struct DialogCaptions : CaptionsFixture, testing::WithParamInterface<DialogCase> {};

TEST_P(DialogCaptions, ShowWhole) {
  ASSERT_NE(state.CurrentPart, nullptr);
  // The dialog may use the fixture's state, and as a local it is destroyed before the fixture is.
  const std::unique_ptr<QWidget> dialog = GetParam().make(*this);
  dialog->show();
  QApplication::processEvents();
  EXPECT_EQ(Faults(dialog.get()), "");
}

INSTANTIATE_TEST_SUITE_P(Captions, DialogCaptions, testing::ValuesIn(kDialogs),
                         [](const testing::TestParamInfo<DialogCase>& info) {
                           // GoogleTest needs these names unique and made of letters, digits and
                           // underscores, so a new case's name must have no spaces or hyphens.
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace fq::shell
