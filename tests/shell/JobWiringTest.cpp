/*
 * Drives the main programming window as a user would and checks what reaches the option slots, the
 * code buffer, the settings and the adapter. A fixture supplies the adapter, the shared target
 * state and the scripted answers; a test builds JobWindow on them, queues the answers a command
 * will ask for, clicks a control and compares the results. Some tests use a fake adapter with an
 * invented 4 KiB part, the others the simulated library, whose flash can be read back from a file.
 * Answers must be queued before the click that uses them, and the answering objects must outlive
 * the window.
 */
#include "../buffer/HexText.h"
#include "../project/ProjectFixtures.h"
#include "Adapter.h"
#include "CFlashQuillDlg.h"
#include "CHexEditBase.h"
#include "CMainFlashDlg.h"
#include "CMyComboBox.h"
#include "COptionButton.h"
#include "CodeAreaChooser.h"
#include "Dialog.h"
#include "FakeAdapter.h"
#include "MainWindowLayout.h"
#include "MessageService.h"
#include "QtMessageDispatcher.h"
#include "RecordFields.h"
#include "SimulatedLibraryFixture.h"
#include "SimulatedTarget.h"
#include "TempDir.h"
#include "Texts.h"
#include "VersionNote.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QToolButton>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

// JobWindow passes the running executable as versionFile, so this note is where the window under
// test finds its version.
VQ_VERSION_NOTE(1, 0, 0, 0, "1.0.0.0", "velquor Technology Co., Ltd.");

namespace fq::shell {
namespace {

namespace id = fq::texts::id;
using Bytes = std::vector<std::uint8_t>;
using fqtest::Counting;
using fqtest::IntelHex;

// Option lists have consecutive control ids, so a zero-based position is added to the first id.
// The result is null when the control found is not a combo box.
QComboBox* List(QWidget* window, int list) {
  return qobject_cast<QComboBox*>(platform::FindControl(window, id::kFirstOptionList + list));
}

QAbstractButton* Check(QWidget* window, int box) {
  return qobject_cast<QAbstractButton*>(platform::FindControl(window, id::kFirstOptionCheck + box));
}

// Keeps the display order, so comparing the result with a QStringList checks the order of the
// entries as well as their texts.
QStringList Items(QComboBox* combo) {
  QStringList items;
  for (int i = 0; i < combo->count(); ++i) {
    items << combo->itemText(i);
  }
  return items;
}

// A user's pick in an option list: the list changes and reports activation.
void Pick(QComboBox* combo, int position) {
  // Qt emits activated() for a user's choice but not for setCurrentIndex(), so the signal is sent
  // by hand. The index is set first because a handler may read the new position from the combo
  // box.
  combo->setCurrentIndex(position);
  emit combo->activated(position);
}

// A failed ASSERT leaves just this helper, and the calling test carries on. Clicking a disabled
// button does nothing in Qt, so tests check Enabled() first where the click has to count.
void Click(QWidget* window, int controlId) {
  auto* button = qobject_cast<QAbstractButton*>(platform::FindControl(window, controlId));
  ASSERT_NE(button, nullptr) << controlId;
  button->click();
}

// The id must belong to an existing control, since the pointer is used without a check. Qt also
// reports a control as disabled while its parent is disabled.
bool Enabled(QWidget* window, int controlId) {
  return platform::FindControl(window, controlId)->isEnabled();
}

// Returns a copy, so a result taken earlier keeps its bytes when the buffer is changed by a later
// load or part change.
Bytes EditorBytes(const fq::buffer::CMainFlashDlg& page) {
  const fq::hexedit::CHexEditBase* editor = page.hexEditor();
  return Bytes(editor->data(), editor->data() + editor->dataLength());
}

// Looks a slot up by its key and not by its position. A missing key marks the test as failed and
// returns -1, which lets the remaining checks still run.
std::int32_t SlotValue(const TargetContext& ctx, std::int32_t key) {
  for (const OptionValue& slot : ctx.options) {
    // An index of -1 marks the end of the used slots; whatever follows it does not belong to the
    // part.
    if (slot.index == -1) {
      break;
    }
    if (slot.key == key) {
      return slot.value;
    }
  }
  ADD_FAILURE() << "no slot for key " << key;
  return -1;
}

// Answers the Insert ISP Code dialog with the part's default code.
struct DefaultIspChooser : fq::isp::IspCodeChooser {
  // Lets a test prove that one click on Insert ISP asked exactly once.
  int asked = 0;
  std::optional<fq::isp::IspCodeChoice> Choose(const fq::isp::IspCodeRequest& request) override {
    ++asked;
    fq::isp::IspCodeChoice choice;
    // The fill settings are handed back as they were asked, so the answer itself changes neither
    // of them.
    choice.fillByte = request.fillByte;
    choice.fillUnused = request.fillUnused;
    return choice;
  }
};

// Gives a customer string and cancels the request-form question.
struct ScriptedPrompts : fq::project::ProjectPrompts {
  int formQuestions = 0;
  // A fixed string stands for a user who typed one, so saving a project goes on to the
  // request-form question.
  std::optional<std::string> AskCustomerString() override { return std::string("JOB-7"); }
  std::optional<fq::project::RequestFormFields> AskRequestFormFields() override {
    // Counts the question before declining it. The empty optional is the cancel, after which
    // ShowRequestForm must not be reached; that override therefore fails the test.
    ++formQuestions;
    return std::nullopt;
  }
  void ShowRequestForm(const TargetContext&, const PartRecord&) override {
    ADD_FAILURE() << "the form was cancelled";
  }
  // Declines the off-line settings by default. The test that wants the operation to run derives
  // from this struct and returns true instead.
  bool EditOffLineSettings(TargetContext&, std::uint32_t) override { return false; }
};

// The main window with its questions answered by the test.
struct JobWindow {
  // Builds and shows the window in one step. The three answering objects are passed on as
  // pointers, so the caller has to keep them alive for as long as this object; the fixtures do so
  // by holding them as members.
  JobWindow(const std::filesystem::path& folder, fq::adapter::TargetState& state,
            fq::buffer::InsertAreaChooser& areas, fq::isp::IspCodeChooser& isp,
            fq::project::ProjectPrompts& prompts) {
    ShellEnvironment environment;
    // The path only places the program in the scratch folder. The settings file lives in that
    // folder too, so two windows opened one after the other on the same folder share their
    // settings.
    environment.programPath = (folder / "flashquill").string();
    environment.appName = "flashquill";
    environment.localeName = "en_US.UTF-8";
    environment.versionFile = platform::CurrentExecutablePath();
    window =
        std::make_unique<CFlashQuillDlg>(environment, state, WindowAnswers{&areas, &isp, &prompts});
    window->show();
  }
  fq::buffer::CMainFlashDlg& Page() const { return *window->FlashPage(); }
  fq::job::Job& Job() const { return window->job(); }
  QString Field(int controlId) const {
    return qobject_cast<QLineEdit*>(Page().control(controlId))->text();
  }

  std::unique_ptr<CFlashQuillDlg> window;
};

// Option keys as the slots hold them. The tests on the simulated library look up the ISP slot with
// the same key, so kIspKey has to match the library's parts as well as the invented one.
constexpr std::int32_t kIspKey = 1;
constexpr std::int32_t kIapKey = 2;
constexpr std::int32_t kBootKey = 3;
constexpr std::int32_t kWdtKey = 16;

// A 4 KiB part whose IAP sizes compete with its ISP sizes for the flash.
struct FakePanelFixture : testing::Test {
  fqtest::TempDir dir;
  // Declared ahead of the scope that installs it. Members are destroyed in reverse order, so the
  // scope ends while the service it points to still exists.
  platform::RecordingMessageService messages;
  platform::ScopedMessageService messageScope{&messages};
  platform::QtMessageDispatcher dispatcher;
  fq::adapter::FakeAdapter adapter;
  fq::adapter::TargetState state;
  CodeAreaChooser areas;
  DefaultIspChooser isp;
  ScriptedPrompts prompts;
  // Each choice is a display text and a hexadecimal value: "2K,800" shows 2K and stores 0x800,
  // which is 2048 bytes. The blocks are members because the part records hold handles to them.
  fqtest::ChoicesBlock ispSizes{"0K,0|1K,400|2K,800"};
  fqtest::ChoicesBlock iapSizes{"0K,0|1K,400|2K,800|4K,1000"};
  fqtest::ChoicesBlock bootChoices{"Main Flash,0|Boot Flash,1"};
  std::vector<PartRecord> catalogue;

  // Builds one part with three lists and one check box, then hands the adapter a terminated list.
  // The language index is shared by the whole program, so it is set here and put back in the
  // destructor.
  FakePanelFixture() {
    fq::texts::SetLanguageIndex(fq::texts::kEnglish);
    PartRecord part = fqtest::MakePart("KDR0404", 52, 14, 4 * 1024);
    fqtest::AddOption(part, 0, OPTION_LIST, "ISP-memory", kIspKey, 0, ispSizes.handle());
    // The default of 0x1000 is the full 4 KiB, which fits only while the ISP size is 0. That makes
    // the IAP list the one that has to give way when ISP memory is chosen.
    fqtest::AddOption(part, 1, OPTION_LIST, "IAP-memory", kIapKey, 0x1000, iapSizes.handle());
    fqtest::AddOption(part, 2, OPTION_LIST, "BOOT_MS", kBootKey, 0, bootChoices.handle());
    // Overwrites the label of the option just added. The part before the bar is the English
    // tooltip and the part after it the Chinese one, as the language test below shows; the caption
    // stays the option's name.
    std::snprintf(fqtest::AddOption(part, 3, OPTION_CHECK, "WDT", kWdtKey, 1).label,
                  sizeof part.options[3].label, "%s", "Watchdog timer enable|WDT");
    // These are slot positions, not keys: slot 0 holds the ISP size and slot 1 the IAP size,
    // matching the order of the AddOption calls above.
    part.ispOptionIndex = 0;
    part.iapOptionIndex = 1;
    // The vector takes a copy, so the part has to be complete before this line.
    catalogue.push_back(part);
    // The adapter receives a bare pointer without a count, so a record with listed set to -1
    // closes the list.
    PartRecord end{};
    end.listed = -1;
    catalogue.push_back(end);
    // Taken after the last push_back, because a growing vector may move its records and leave the
    // pointer dangling.
    adapter.partList_ = catalogue.data();
    adapter.offLineSupported_ = 1;
  }
  ~FakePanelFixture() override { fq::texts::SetLanguageIndex(fq::texts::kEnglish); }
};

// The part is selected while the window opens, so the panel is checked without a pick. Lists and
// check boxes are counted separately: the watchdog option sits in slot 3 but appears in the first
// check box.
TEST_F(FakePanelFixture, SelectingAPartFillsTheOptionPanel) {
  JobWindow job(dir.path(), state, areas, isp, prompts);
  QWidget* window = job.window.get();
  ASSERT_NE(state.CurrentPart, nullptr);

  auto* ispGroup =
      qobject_cast<QGroupBox*>(platform::FindControl(window, id::kFirstOptionGroup + 0));
  auto* iapGroup =
      qobject_cast<QGroupBox*>(platform::FindControl(window, id::kFirstOptionGroup + 1));
  EXPECT_EQ(ispGroup->title(), "ISP-memory");
  EXPECT_EQ(iapGroup->title(), "IAP-memory");
  EXPECT_EQ(Items(List(window, 0)), QStringList({"0K", "1K", "2K"}));
  EXPECT_EQ(Items(List(window, 1)), QStringList({"0K", "1K", "2K", "4K"}));
  EXPECT_EQ(List(window, 0)->currentIndex(), 0);
  // Position 3 is 4K, the default of 0x1000, still on offer because the ISP size starts at 0 and
  // leaves the whole flash free.
  EXPECT_EQ(List(window, 1)->currentIndex(), 3);
  EXPECT_EQ(Items(List(window, 2)), QStringList({"Main Flash", "Boot Flash"}));
  EXPECT_TRUE(Enabled(window, id::kFirstOptionList + 0));
  EXPECT_TRUE(Enabled(window, id::kFirstOptionList + 2));
  // The part has three list options, so the fourth list has nothing to show and is off.
  EXPECT_FALSE(Enabled(window, id::kFirstOptionList + 3));

  EXPECT_EQ(Check(window, 0)->text(), "WDT");
  EXPECT_TRUE(Check(window, 0)->isChecked());
  EXPECT_TRUE(Enabled(window, id::kFirstOptionCheck + 0));
  EXPECT_FALSE(Enabled(window, id::kFirstOptionCheck + 1));
  EXPECT_TRUE(Enabled(window, id::kInsertIsp));

  // A user's click reaches the option slot.
  Check(window, 0)->click();
  EXPECT_EQ(SlotValue(state.ctx, kWdtKey), 0);
}

// The panel's controls are the program's own classes, each linked to the
// option it shows.
TEST_F(FakePanelFixture, OptionControlsCarryTheirOptionLinks) {
  JobWindow job(dir.path(), state, areas, isp, prompts);
  QWidget* window = job.window.get();
  // Key 0 with slot -1 describes a list without an option. Rows 3 and 5 test the first such list
  // and the last list of the panel.
  const struct {
    int list;
    std::int32_t key;
    int slot;
  } lists[] = {{0, kIspKey, 0}, {1, kIapKey, 1}, {2, kBootKey, 2}, {3, 0, -1}, {5, 0, -1}};
  for (const auto& expected : lists) {
    SCOPED_TRACE(expected.list);
    // The cast to the program's own class gives null for a plain QComboBox, so it checks the class
    // as well as giving access to the link fields.
    auto* combo = qobject_cast<fq::widgets::CMyComboBox*>(List(window, expected.list));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->optionKey, expected.key);
    EXPECT_EQ(combo->slotIndex, expected.slot);
  }
  auto* wdt = qobject_cast<fq::widgets::COptionButton*>(Check(window, 0));
  ASSERT_NE(wdt, nullptr);
  EXPECT_EQ(wdt->optionKey, kWdtKey);
  EXPECT_EQ(wdt->slotIndex, 3);
  // Starts at 1 because box 0 belongs to the watchdog option; the other thirteen must point to no
  // slot.
  for (int box = 1; box < 14; ++box) {
    auto* unused = qobject_cast<fq::widgets::COptionButton*>(Check(window, box));
    ASSERT_NE(unused, nullptr) << box;
    EXPECT_EQ(unused->slotIndex, -1) << box;
  }
}

// Follows one pick through its effects on the other options. With 4096 bytes of flash and 2048 for
// ISP, 2048 remain, so the IAP choice drops from 0x1000 to 0x800 and the boot choice changes
// without being picked.
TEST_F(FakePanelFixture, ChoosingAnIspSizeUpdatesTheIapListAndTheSlots) {
  JobWindow job(dir.path(), state, areas, isp, prompts);
  QWidget* window = job.window.get();

  Pick(List(window, 0), 2);

  // 2 KiB of ISP memory leave 2 KiB: the 4 KiB IAP size is gone.
  EXPECT_EQ(Items(List(window, 1)), QStringList({"0K", "1K", "2K"}));
  EXPECT_EQ(List(window, 1)->currentIndex(), 2);
  EXPECT_EQ(SlotValue(state.ctx, kIspKey), 0x800);
  EXPECT_EQ(SlotValue(state.ctx, kIapKey), 0x800);
  EXPECT_EQ(List(window, 2)->currentText(), "Boot Flash");
  EXPECT_EQ(SlotValue(state.ctx, kBootKey), 1);

  // Going back to 0K must restore the full IAP list, which shows that the shorter list is worked
  // out from the part again and not cut down for good.
  Pick(List(window, 0), 0);
  EXPECT_EQ(Items(List(window, 1)), QStringList({"0K", "1K", "2K", "4K"}));
  EXPECT_EQ(SlotValue(state.ctx, kIspKey), 0);
}

// The library's answer is changed between the load and the click, so the click is what has to
// notice it. The button going off proves that the question was asked while Busy was set, and the
// call count that no operation followed.
TEST_F(FakePanelFixture, OffLineModeAsksTheLibraryEvenWhileBusy) {
  JobWindow job(dir.path(), state, areas, isp, prompts);
  QWidget* window = job.window.get();
  const std::filesystem::path hexFile = dir / "firmware.hex";
  std::ofstream(hexFile, std::ios::binary) << IntelHex(Counting(16, 0));
  // The scripted result of the file dialog: accepted, with this path and filter number. It is
  // queued first because the click below asks for it at once.
  messages.openResults_.push_back({true, hexFile.string(), 3});
  Click(window, id::kLoadFile);
  ASSERT_TRUE(Enabled(window, id::kOffLineMode));
  adapter.offLineSupported_ = 0;
  state.Busy = true;

  Click(window, id::kOffLineMode);

  // Busy was set by hand and no operation will end to clear it, so the test does so before the
  // window goes away.
  state.Busy = false;
  EXPECT_FALSE(Enabled(window, id::kOffLineMode));
  EXPECT_EQ(adapter.CallCount(fq::adapter::AdapterFunction::OffLineMode), 0);
}

// A part that cannot be found must be refused before anything is touched. The ISP size is moved to
// 2K first, since selecting a part resets its options to their defaults and a changed slot would
// give a partial selection away.
TEST_F(FakePanelFixture, AProjectPartOutsideTheListsChangesNothing) {
  JobWindow job(dir.path(), state, areas, isp, prompts);
  QWidget* window = job.window.get();
  const PartRecord* selected = state.CurrentPart;
  Pick(List(window, 0), 2);
  auto* series = qobject_cast<QComboBox*>(platform::FindControl(window, id::kSeriesList));
  auto* parts = qobject_cast<QComboBox*>(platform::FindControl(window, id::kPartList));
  const QStringList seriesItems = Items(series);
  const QStringList partItems = Items(parts);

  // One record differs in its third MakePart argument, the other shares that value with the listed
  // part but is missing from the catalogue. Both ways of not being listed have to fail.
  const PartRecord otherSeries = fqtest::MakePart("KDR9999", 53, 77, 4096);
  const PartRecord notListed = fqtest::MakePart("KDR0405", 54, 14, 4096);
  for (const PartRecord* part : {&otherSeries, &notListed}) {
    EXPECT_FALSE(job.Job().SelectListedPart(*part));
    EXPECT_EQ(state.CurrentPart, selected);
    EXPECT_EQ(Items(series), seriesItems);
    EXPECT_EQ(Items(parts), partItems);
    EXPECT_EQ(parts->currentIndex(), 0);
    EXPECT_EQ(SlotValue(state.ctx, kIspKey), 0x800);
  }
  // The counterpart to the refusals: selecting a listed part succeeds and sets the ISP slot back
  // to its default of 0.
  EXPECT_TRUE(job.Job().SelectListedPart(*selected));
  EXPECT_EQ(SlotValue(state.ctx, kIspKey), 0);
}

// The tooltip moves to the second half of the label, while the caption and the frame title come
// from option names and stay the same. The enabled states must survive the renewal too.
TEST_F(FakePanelFixture, LanguageSwitchRenewsThePanelTexts) {
  JobWindow job(dir.path(), state, areas, isp, prompts);
  QWidget* window = job.window.get();
  EXPECT_EQ(Check(window, 0)->toolTip(), "Watchdog timer enable");

  job.window->OnSysCommand(fq::texts::kCommandChinese);

  EXPECT_EQ(Check(window, 0)->toolTip(), "WDT");
  EXPECT_EQ(Check(window, 0)->text(), "WDT");
  EXPECT_EQ(qobject_cast<QGroupBox*>(platform::FindControl(window, id::kFirstOptionGroup))->title(),
            "ISP-memory");
  EXPECT_TRUE(Enabled(window, id::kFirstOptionCheck + 0));
  EXPECT_FALSE(Enabled(window, id::kFirstOptionCheck + 1));
}

TEST_F(FakePanelFixture, OffLineModeRunsTheOperationWithTheCode) {
  struct AcceptingPrompts : ScriptedPrompts {
    bool EditOffLineSettings(TargetContext&, std::uint32_t) override { return true; }
  } accepting;
  // Uses the accepting prompts in place of the fixture's. They are declared before the window and
  // so outlive it.
  JobWindow job(dir.path(), state, areas, isp, accepting);
  QWidget* window = job.window.get();
  const Bytes code = Counting(32, 0x10);
  const std::filesystem::path hexFile = dir / "firmware.hex";
  std::ofstream(hexFile, std::ios::binary) << IntelHex(code);
  messages.openResults_.push_back({true, hexFile.string(), 3});
  Click(window, id::kLoadFile);
  ASSERT_TRUE(Enabled(window, id::kOffLineMode));

  int runs = 0;
  // Both flags start with the value that would fail the checks, so the test passes only if the
  // callback has really set them.
  bool busyDuringRun = false;
  bool loadFileUsableDuringRun = true;
  Bytes seen;
  adapter.onOffLineMode_ = [&](TargetContext* ctx) {
    ++runs;
    busyDuringRun = state.Busy;
    loadFileUsableDuringRun = Enabled(window, id::kLoadFile);
    // The context carries the code as a handle, which has to be resolved before it can be read.
    // The bytes are copied during the call; if the handle gives null, seen stays empty and the
    // comparison with the 32 bytes fails.
    const auto* bytes = static_cast<const std::uint8_t*>(fq::adapter::ResolveBlock(ctx->codeImage));
    if (bytes != nullptr) {
      seen.assign(bytes, bytes + ctx->codeSize);
    }
    return 0;
  };

  // The click returns once the operation has ended, so the results can be checked right after it.
  Click(window, id::kOffLineMode);

  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(busyDuringRun);
  EXPECT_FALSE(loadFileUsableDuringRun);
  EXPECT_EQ(seen, code);
  EXPECT_FALSE(state.Busy);
  EXPECT_TRUE(Enabled(window, id::kLoadFile));
  EXPECT_TRUE(Enabled(window, id::kOffLineMode));
}

// The window on the simulated adapter of the real library.
struct SimulatedJobFixture : SimulatedLibraryFixture {
  CodeAreaChooser areas;
  DefaultIspChooser isp;
  ScriptedPrompts prompts;

  SimulatedJobFixture() { fq::texts::SetLanguageIndex(fq::texts::kEnglish); }
};

// Follows the library's default boot code from the insert command into the buffer and on to the
// target. The folder, messages, target state and simulated target come from the base fixture.
TEST_F(SimulatedJobFixture, InsertIspPlacesTheDefaultCodeAtTheTopOfTheFlash) {
  JobWindow job(dir.path(), state, areas, isp, prompts);
  QWidget* window = job.window.get();
  ASSERT_NE(state.CurrentPart, nullptr);
  const std::uint32_t flashSize = state.CurrentPart->flashSize;
  ASSERT_FALSE(Enabled(window, id::kOffLineMode));
  ASSERT_TRUE(Enabled(window, id::kInsertIsp));

  // The expected code is fetched straight from the library, independent of the window. The library
  // allocates the block and the caller frees it, so the bytes are copied into a vector first.
  std::uint8_t* expected = nullptr;
  std::uint32_t expectedSize = 0;
  ASSERT_EQ(fq::adapter::Adapter().GetISPCodeFromDll(state.ctx.partId, &expected, &expectedSize),
            0);
  ASSERT_GT(expectedSize, 0u);
  const Bytes code(expected, expected + expectedSize);
  std::free(expected);

  Click(window, id::kInsertIsp);

  EXPECT_EQ(isp.asked, 1);
  const std::optional<std::uint32_t> ispMemory = job.Job().Options().SelectedIspMemory();
  ASSERT_TRUE(ispMemory.has_value());
  ASSERT_GE(*ispMemory, expectedSize);
  // The smallest ISP memory that holds the code is chosen, in the slot too.
  EXPECT_EQ(static_cast<std::uint32_t>(SlotValue(state.ctx, kIspKey)), *ispMemory);
  const int chosen = List(window, 0)->currentIndex();
  // Position 0 would mean no ISP memory. Being above it also makes chosen - 1 a valid position for
  // the next check, which shows that one size smaller could not hold the code.
  ASSERT_GT(chosen, 0);
  EXPECT_LT(static_cast<std::uint32_t>(List(window, 0)->itemData(chosen - 1).toInt()),
            expectedSize);
  const Bytes buffer = EditorBytes(job.Page());
  // The code starts at the beginning of the ISP area, not flush with the end of the flash. With
  // 4096 bytes of flash and 2048 of ISP memory, the address would be 2048.
  const std::uint32_t address = flashSize - *ispMemory;
  ASSERT_GE(buffer.size(), address + expectedSize);
  EXPECT_EQ(Bytes(buffer.begin() + address, buffer.begin() + address + expectedSize), code);
  EXPECT_EQ(buffer[0], state.ctx.fillByte);
  EXPECT_TRUE(Enabled(window, id::kOffLineMode));
  EXPECT_TRUE(messages.shown_.empty());

  // Programmed, the boot code sits at the top of the target's flash.
  Click(window, id::kUpdateTarget);
  // One message only: the buffer holds code, so the question about erasing the chip with an empty
  // buffer does not come up.
  ASSERT_EQ(messages.shown_.size(), 1u);
  EXPECT_EQ(messages.shown_[0].text, "Update Target ok !");
  std::ifstream in(target.stateDir() / "flash.bin", std::ios::binary);
  // The extra parentheses keep C++ from reading this line as the declaration of a function.
  const Bytes flash((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(flash.size(), flashSize);
  EXPECT_EQ(Bytes(flash.begin() + address, flash.begin() + address + expectedSize), code);
  EXPECT_EQ(Bytes(flash.begin(), flash.begin() + buffer.size()), buffer);
}

// Records everything a project should bring back, selects another part so that this state is gone,
// then loads the project. Without the change of part, the comparisons would hold even if the load
// did nothing.
TEST_F(SimulatedJobFixture, SavedProjectLoadsBackAfterAnotherPart) {
  JobWindow job(dir.path(), state, areas, isp, prompts);
  QWidget* window = job.window.get();
  ASSERT_NE(state.CurrentPart, nullptr);
  const PartRecord* saved = state.CurrentPart;
  auto* parts = qobject_cast<QComboBox*>(platform::FindControl(window, id::kPartList));
  ASSERT_GE(parts->count(), 2);
  const QString partName = parts->currentText();

  // Options away from the part's defaults.
  Pick(List(window, 0), List(window, 0)->count() - 1);
  Pick(List(window, 1), 1);
  Check(window, 0)->click();

  const Bytes code = Counting(64, 0x21);
  const std::filesystem::path hexFile = dir / "firmware.hex";
  std::ofstream(hexFile, std::ios::binary) << IntelHex(code);
  messages.openResults_.push_back({true, hexFile.string(), 3});
  Click(window, id::kLoadFile);
  ASSERT_EQ(EditorBytes(job.Page()), code);

  std::vector<std::pair<std::int32_t, std::int32_t>> savedSlots;
  for (const OptionValue& slot : state.ctx.options) {
    if (slot.index == -1) {
      break;
    }
    savedSlots.emplace_back(slot.key, slot.value);
  }
  ASSERT_FALSE(savedSlots.empty());
  const QStringList listTexts = {List(window, 0)->currentText(), List(window, 1)->currentText(),
                                 List(window, 2)->currentText()};
  const bool checked = Check(window, 0)->isChecked();
  const QString bufferChecksum = job.Field(fq::texts::id::kBufferChecksum);
  const QString chipChecksum = job.Field(fq::texts::id::kChipChecksum);
  ASSERT_FALSE(bufferChecksum.isEmpty());

  const std::filesystem::path project = dir / "job.vqp";
  messages.saveResults_.push_back({true, project.string(), 1});
  Click(window, id::kSaveVqp);
  ASSERT_TRUE(std::filesystem::exists(project));
  // The form question came once and was cancelled, yet the project was written: declining the form
  // does not stop the save.
  EXPECT_EQ(prompts.formQuestions, 1);
  EXPECT_EQ(job.window->AppSettings().values_.saveVqpPath, project.string());

  // A plain index change is enough for the part list, without the activated signal that Pick sends
  // for option lists. The new part empties the buffer, which turns Off-Line Mode off.
  parts->setCurrentIndex(1);
  ASSERT_NE(state.CurrentPart, saved);
  ASSERT_EQ(EditorBytes(job.Page()).size(), 0u);
  ASSERT_FALSE(Enabled(window, id::kOffLineMode));

  messages.openResults_.push_back({true, project.string(), 1});
  const std::size_t shownBefore = messages.shown_.size();
  Click(window, id::kLoadFile);

  // An unchanged count means the project loaded without an error or a question being shown.
  EXPECT_EQ(messages.shown_.size(), shownBefore);
  EXPECT_EQ(state.CurrentPart, saved);
  EXPECT_EQ(parts->currentText(), partName);
  std::vector<std::pair<std::int32_t, std::int32_t>> loaded;
  for (const OptionValue& slot : state.ctx.options) {
    if (slot.index == -1) {
      break;
    }
    loaded.emplace_back(slot.key, slot.value);
  }
  EXPECT_EQ(loaded, savedSlots);
  EXPECT_EQ(QStringList({List(window, 0)->currentText(), List(window, 1)->currentText(),
                         List(window, 2)->currentText()}),
            listTexts);
  EXPECT_EQ(Check(window, 0)->isChecked(), checked);
  EXPECT_EQ(EditorBytes(job.Page()), code);
  EXPECT_EQ(job.Field(fq::texts::id::kBufferChecksum), bufferChecksum);
  EXPECT_EQ(job.Field(fq::texts::id::kChipChecksum), chipChecksum);
  EXPECT_TRUE(Enabled(window, id::kOffLineMode));
}

// The caller owns the returned object; both callers below put it into a unique_ptr at once.
QMimeData* FilesDrag(const std::vector<std::filesystem::path>& files) {
  auto* mime = new QMimeData;
  QList<QUrl> urls;
  for (const std::filesystem::path& file : files) {
    urls << QUrl::fromLocalFile(QString::fromStdString(file.string()));
  }
  mime->setUrls(urls);
  return mime;
}

// Whether the window takes a drag of `files` when it enters.
bool TakesDrag(QWidget* window, const std::vector<std::filesystem::path>& files) {
  // Drag events only point to their data, so it has to live until the event has been handled.
  // sendEvent delivers directly, and the answer can be read from the event on return.
  const std::unique_ptr<QMimeData> mime(FilesDrag(files));
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &enter);
  return enter.isAccepted();
}

// A drag that enters the window and is let go over it.
void Drop(QWidget* window, const std::vector<std::filesystem::path>& files) {
  const std::unique_ptr<QMimeData> mime(FilesDrag(files));
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &enter);
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &drop);
  // The load runs once the drop has returned.
  QApplication::processEvents();
}

QStringList Entries(const QMenu* menu) {
  QStringList entries;
  for (const QAction* item : menu->actions()) {
    entries << item->text();
  }
  return entries;
}

// Checks which files a drag may carry, which one is opened and what is remembered afterwards. The
// upper-case extension makes sure that a file's kind is recognised whatever its letter case.
TEST_F(SimulatedJobFixture, DroppedFileLoadsThroughTheLoadFileFlow) {
  const Bytes code = Counting(48, 0x40);
  const std::filesystem::path hexFile = dir / "firmware.HEX";
  std::ofstream(hexFile, std::ios::binary) << IntelHex(code);
  const std::filesystem::path notes = dir / "notes.txt";
  std::ofstream(notes) << "not an image";
  const std::filesystem::path other = dir / "other.bin";
  std::ofstream(other, std::ios::binary) << "\x01\x02\x03\x04";
  // The drop asks Load File's question: a cancelled placement loads nothing.
  {
    struct Cancelling : buffer::InsertAreaChooser {
      int asked = 0;
      std::optional<buffer::InsertAreaChoice> Choose(const buffer::InsertAreaRequest&) override {
        ++asked;
        return std::nullopt;
      }
    } cancelling;
    // This window lives in its own block, so it is gone before the next one opens on the same
    // target state.
    JobWindow job(dir.path(), state, cancelling, isp, prompts);
    Drop(job.window.get(), {other});
    EXPECT_EQ(cancelling.asked, 1);
    EXPECT_TRUE(EditorBytes(job.Page()).empty());
  }

  JobWindow job(dir.path(), state, areas, isp, prompts);
  CFlashQuillDlg* window = job.window.get();
  ASSERT_NE(state.CurrentPart, nullptr);

  EXPECT_FALSE(TakesDrag(window, {notes}));
  EXPECT_TRUE(TakesDrag(window, {notes, hexFile}));
  Drop(window, {notes});
  EXPECT_TRUE(areas.requests.empty());
  EXPECT_TRUE(messages.shown_.empty());

  // Of several files the first loadable one opens, read as hex by its name,
  // and the status bar says so.
  Drop(window, {notes, hexFile, other});
  // A single request shows that other.bin was not opened after the hex file, and the empty
  // openRequests_ below that a drop goes past the file dialog.
  ASSERT_EQ(areas.requests.size(), 1u);
  EXPECT_TRUE(areas.requests[0].bufferEmpty);
  EXPECT_EQ(areas.requests[0].defaultAddress, state.CurrentPart->flashSize - 5120);
  EXPECT_EQ(EditorBytes(job.Page()), code);
  EXPECT_TRUE(messages.openRequests_.empty());
  EXPECT_TRUE(messages.shown_.empty());
  EXPECT_TRUE(window->TemporaryStatus().contains(QStringLiteral("3 files")));
  EXPECT_TRUE(window->TemporaryStatus().contains(QStringLiteral("firmware.HEX")));
  // Remembered as Load File remembers a chosen file.
  EXPECT_EQ(window->AppSettings().values_.loadFilePath, hexFile.string());
  EXPECT_EQ(job.Job().History().reloadPath, hexFile.string());
  EXPECT_EQ(window->AppSettings().values_.recentFiles, std::vector<std::string>{hexFile.string()});

  // A file of another kind is refused by name, even from the command line.
  EXPECT_FALSE(window->OpenFile(QString::fromStdString(notes.string())));
  ASSERT_EQ(messages.shown_.size(), 1u);
  EXPECT_NE(messages.shown_[0].text.find("notes.txt"), std::string::npos);
  EXPECT_EQ(areas.requests.size(), 1u);
}

// Nine files are one more than the menu keeps. The first block fills the list and closes the
// window; a second window on the same folder must then read it back from the settings.
TEST_F(SimulatedJobFixture, RecentFilesAreKeptCutAtEightAndMissingOnesRemoved) {
  std::vector<std::string> files;
  for (int n = 1; n <= 9; ++n) {
    const std::filesystem::path file = dir / ("image" + std::to_string(n) + ".bin");
    std::ofstream(file, std::ios::binary) << "\x10\x20\x30\x40";
    files.push_back(file.string());
  }
  {
    JobWindow job(dir.path(), state, areas, isp, prompts);
    CFlashQuillDlg* window = job.window.get();
    ASSERT_FALSE(window->AppSettings().SettingsPath().empty());
    auto* arrow = qobject_cast<QToolButton*>(platform::FindControl(window, id::kRecentFilesArrow));
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->menu(), window->RecentFilesMenu());
    EXPECT_TRUE(window->SystemMenu()->actions().contains(window->RecentFilesMenu()->menuAction()));
    // An empty list still has an entry in the menu, but a disabled one that cannot be chosen.
    EXPECT_FALSE(window->RecentFilesMenu()->actions().front()->isEnabled());

    // Files 1..8 by the different ways in, then 9, then 3 again.
    messages.openResults_.push_back({true, files[0], 1});
    Click(window, id::kLoadFile);
    for (std::size_t n = 1; n < files.size(); ++n) {
      ASSERT_TRUE(window->OpenFile(QString::fromStdString(files[n])));
    }
    ASSERT_TRUE(window->OpenFile(QString::fromStdString(files[2])));
    // One load by dialog, eight by OpenFile and one repeat make ten placement questions.
    EXPECT_EQ(areas.requests.size(), 10u);
    job.window->reject();
  }
  // After nine loads the list runs 9, 8, 7, 6, 5, 4, 3, 2 and image 1 has dropped out. Opening 3
  // again moves it to the front without a duplicate, giving 3, 9, 8, 7, 6, 5, 4, 2.
  const QStringList expected = {QString::fromStdString(files[2]), QString::fromStdString(files[8]),
                                QString::fromStdString(files[7]), QString::fromStdString(files[6]),
                                QString::fromStdString(files[5]), QString::fromStdString(files[4]),
                                QString::fromStdString(files[3]), QString::fromStdString(files[1])};

  // Kept in the settings file for the next start, where a file gone
  // meanwhile is left out.
  std::filesystem::remove(files[4]);
  JobWindow job(dir.path(), state, areas, isp, prompts);
  CFlashQuillDlg* window = job.window.get();
  QStringList kept = expected;
  kept.removeAll(QString::fromStdString(files[4]));
  EXPECT_EQ(Entries(window->RecentFilesMenu()), kept);

  // A file that goes while the menu is open is removed with a message when
  // chosen, and nothing is loaded.
  std::filesystem::remove(files[8]);
  const std::size_t asked = areas.requests.size();
  // Position 1 is image 9, the file just deleted. Events are run afterwards so that work queued by
  // the choice is done before the checks.
  window->RecentFilesMenu()->actions()[1]->trigger();
  QApplication::processEvents();
  ASSERT_EQ(messages.shown_.size(), 1u);
  EXPECT_NE(messages.shown_[0].text.find(files[8]), std::string::npos);
  EXPECT_EQ(areas.requests.size(), asked);
  kept.removeAll(QString::fromStdString(files[8]));
  EXPECT_EQ(Entries(window->RecentFilesMenu()), kept);

  // An entry that is there loads, and moves to the top.
  window->RecentFilesMenu()->actions().back()->trigger();
  QApplication::processEvents();
  EXPECT_EQ(areas.requests.size(), asked + 1);
  EXPECT_EQ(Entries(window->RecentFilesMenu()).front(), QString::fromStdString(files[1]));
}

}  // namespace
}  // namespace fq::shell
