/*
 * Checks the process-wide message service that Messages() hands out: the silent default, the
 * installing of another service in its place, and the recording fake. Callers reach whichever
 * service is installed through Messages(), so nested scopes have to end in reverse order for the
 * previous service to come back each time. The fake is scripted with answers and file results
 * first, then called through Messages(), and its logs are read last.
 */
#include "MessageService.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// Without an installed service a question gets the declining button, Cancel or No, so code that
// runs without a user does not go ahead as if it had consent. A message whose sole button is Ok
// has nothing to decline and gets Ok.
TEST(MessageService, SilentDefaultShowsNothingAndCancels) {
  MessageService& silent = Messages();
  EXPECT_EQ(silent.ShowMessage(nullptr, "t", "", MessageIcon::Error), MessageAnswer::Ok);
  EXPECT_EQ(silent.ShowMessage(nullptr, "t", "", MessageIcon::Warning, MessageButtons::OkCancel),
            MessageAnswer::Cancel);
  EXPECT_EQ(silent.ShowMessage(nullptr, "t", "", MessageIcon::None, MessageButtons::YesNo),
            MessageAnswer::No);
  EXPECT_FALSE(silent.OpenFile({}).accepted);
  EXPECT_FALSE(silent.SaveFile({}).accepted);
  silent.Beep();
}

TEST(MessageService, InstallAndRestore) {
  MessageService* const silent = &Messages();
  RecordingMessageService outer, inner;
  {
    ScopedMessageService scopeOuter(&outer);
    EXPECT_EQ(&Messages(), &outer);
    {
      ScopedMessageService scopeInner(&inner);
      EXPECT_EQ(&Messages(), &inner);
    }
    EXPECT_EQ(&Messages(), &outer);
  }
  EXPECT_EQ(&Messages(), silent);
  // Null stands for the silent default in both directions: it is returned when no other service
  // was installed, and passing it brings the default back.
  EXPECT_EQ(SetMessageService(&outer), nullptr);
  EXPECT_EQ(SetMessageService(nullptr), &outer);
  EXPECT_EQ(&Messages(), silent);
}

TEST(MessageService, RecordingServiceRecordsAndAnswersInOrder) {
  RecordingMessageService fake;
  ScopedMessageService scope(&fake);
  fake.answers_ = {MessageAnswer::Yes, MessageAnswer::No};
  FileDialogResult chosen;
  chosen.accepted = true;
  chosen.path = "/tmp/a.bin";
  chosen.filterIndex = 2;
  fake.openResults_ = {chosen};

  EXPECT_EQ(Messages().ShowMessage(nullptr, "Save?", "FlashQuill", MessageIcon::Warning,
                                   MessageButtons::YesNo),
            MessageAnswer::Yes);
  EXPECT_EQ(Messages().ShowMessage(nullptr, "Again?", "", MessageIcon::None, MessageButtons::YesNo),
            MessageAnswer::No);
  EXPECT_EQ(Messages().ShowMessage(nullptr, "Done", "", MessageIcon::Information),
            MessageAnswer::Ok);  // queue empty

  FileDialogRequest request;
  request.filters = {{"Bin Format(*.bin)", "*.bin"}, {"Hex Format(*.hex)", "*.hex"}};
  request.filterIndex = 2;
  const FileDialogResult first = Messages().OpenFile(request);
  EXPECT_TRUE(first.accepted);
  EXPECT_EQ(first.path, "/tmp/a.bin");
  EXPECT_EQ(first.filterIndex, 2);
  // The first OpenFile used up the one queued result, so this call reports not accepted. Its
  // request is logged all the same, which is why openRequests_ holds two entries below.
  EXPECT_FALSE(Messages().OpenFile(request).accepted);
  EXPECT_FALSE(Messages().SaveFile(request).accepted);
  Messages().Beep();
  Messages().Beep();

  ASSERT_EQ(fake.shown_.size(), 3u);
  EXPECT_EQ(fake.shown_[0].text, "Save?");
  EXPECT_EQ(fake.shown_[0].caption, "FlashQuill");
  EXPECT_EQ(fake.shown_[0].icon, MessageIcon::Warning);
  EXPECT_EQ(fake.shown_[0].buttons, MessageButtons::YesNo);
  EXPECT_EQ(fake.shown_[2].buttons, MessageButtons::Ok);
  ASSERT_EQ(fake.openRequests_.size(), 2u);
  EXPECT_EQ(fake.openRequests_[0].filters[1].patterns, "*.hex");
  EXPECT_EQ(fake.saveRequests_.size(), 1u);
  EXPECT_EQ(fake.beeps_, 2);
}

}  // namespace
}  // namespace platform
