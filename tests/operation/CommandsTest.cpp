// Push, pull and reset through the poll pass against the simulated module.
#include <gtest/gtest.h>

#include <QFile>

#include "link/WorkerActivity.h"
#include "operation/Commands.h"
#include "operation/OperationSession.h"
#include "support/SimSession.h"

namespace {

class CommandsTest : public ::testing::Test, public SimSession<OperationSession> {
 protected:
  void SetUp() override {
    bus.module().setWriteHook([this](uint16_t first, uint16_t) { written.push_back(first); });
    ASSERT_TRUE(online());
  }
  std::vector<int> written;
  QString journal() const {
    QFile file(dir.filePath("tarvix.log"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
};

TEST_F(CommandsTest, ABusyCommandIsNotSentAgainAndCountsAsDone) {
  bus.module().set(modulemap::PushCommand, 1);  // the module executes a push already
  cycle->pollPass();                            // the control block is read
  core->link.commands.ask(WorkerCommands::Push);
  cycle->pollPass();
  EXPECT_TRUE(written.empty());
  EXPECT_FALSE(core->link.commands.pending(WorkerCommands::Push));
  EXPECT_TRUE(prompter.boxes.empty());

  bus.module().set(modulemap::PushCommand, 0);
  cycle->pollPass();
  core->link.commands.ask(WorkerCommands::Pull);
  cycle->pollPass();
  EXPECT_EQ(written, std::vector<int>{modulemap::PullCommand});
}

// A push that fails is told once and not repeated; a failing reset is tried every pass until
// it succeeds.
TEST_F(CommandsTest, FailingPushIsNotRepeatedFailingResetIs) {
  int writesSeen = 0;
  bus.module().setWriteHook([&](uint16_t first, uint16_t) {
    ++writesSeen;
    bus.module().set(first, 0);  // done at once: the next attempt does not find it busy
  });
  // Attempts that are never confirmed: the replies to the writes are dropped.
  auto dropWriteReplies = [&](bool on) {
    bus.faults().clear();
    if (on) bus.faults().failAlways(FaultKind::Drop);
  };
  core->link.commands.ask(WorkerCommands::Push);
  core->link.commands.ask(WorkerCommands::ResetCommand);
  // The status read must still pass: drop only while the requests are served.
  cycle->setOperation(WorkerCommands::Push, [&] {
    dropWriteReplies(true);
    const bool ok = sendCommand(core->operation.context(), modulemap::Command::Push);
    dropWriteReplies(false);
    return ok;
  });
  int resets = 0;
  cycle->setOperation(WorkerCommands::ResetCommand, [&] {
    dropWriteReplies(++resets < 3);
    const bool ok = sendCommand(core->operation.context(), modulemap::Command::Reset);
    dropWriteReplies(false);
    return ok;
  });
  cycle->pollPass();
  EXPECT_FALSE(core->link.commands.pending(WorkerCommands::Push));
  EXPECT_TRUE(core->link.commands.pending(WorkerCommands::ResetCommand));
  ASSERT_EQ(prompter.boxes.size(), 2u);  // the push and the first reset
  EXPECT_EQ(prompter.boxes[0].caption, "Ошибка");
  EXPECT_EQ(prompter.boxes[0].text, "Ошибка подтверждения записи из модуля");
  cycle->pollPass();
  EXPECT_TRUE(core->link.commands.pending(WorkerCommands::ResetCommand));
  EXPECT_EQ(prompter.boxes.size(), 3u);
  cycle->pollPass();
  EXPECT_FALSE(core->link.commands.pending(WorkerCommands::ResetCommand));
  EXPECT_EQ(resets, 3);
  EXPECT_EQ(prompter.boxes.size(), 3u);
  EXPECT_EQ(writesSeen, 5 + 5 + 5 + 1);  // every attempt reached the module
}

// The limit is the age of the press: 3000 ms still goes, 3001 ms does not. The program's own
// request waits as long as it must, and a press made meanwhile does not make it the user's.
TEST(PressedCommands, WaitNoLongerThanTheLimit) {
  WorkerCommands r;
  uint32_t waited = 0;
  r.press(WorkerCommands::Push, 0xFFFFF000u);  // the tick wraps meanwhile
  EXPECT_FALSE(r.withdrawIfExpired(WorkerCommands::Push, 0xFFFFF000u + 3000, &waited));
  EXPECT_TRUE(r.withdrawIfExpired(WorkerCommands::Push, 0xFFFFF000u + 3001, &waited));
  EXPECT_EQ(waited, 3001u);
  EXPECT_FALSE(r.pending(WorkerCommands::Push));
  r.ask(WorkerCommands::ResetCommand);
  r.press(WorkerCommands::ResetCommand, 1000);
  EXPECT_FALSE(r.withdrawIfExpired(WorkerCommands::ResetCommand, 600000, &waited));
  EXPECT_TRUE(r.pending(WorkerCommands::ResetCommand));
}

// A command the user pressed while the module was away: sent when the module is back within
// the limit, else dropped with a journal line and a note, and never sent later. The program's
// own reset waits however long.
TEST_F(CommandsTest, APressedCommandGoesWithinTheLimitOrNever) {
  struct Case {
    const char* name;
    WorkerCommands::Request request;
    uint16_t reg;
    bool pressed;  // else the program's own request
    uint32_t awayMs;
    bool sent;
  };
  using R = WorkerCommands;
  for (const Case& c :
       {Case{"push, module back soon", R::Push, modulemap::PushCommand, true, 0, true},
        Case{"push, module away", R::Push, modulemap::PushCommand, true, 4000, false},
        Case{"pull, module away", R::Pull, modulemap::PullCommand, true, 4000, false},
        Case{"the user's reset", R::ResetCommand, modulemap::ResetCommand, true, 4000, false},
        Case{"the program's reset", R::ResetCommand, modulemap::ResetCommand, false, 60000,
             true}}) {
    SCOPED_TRACE(c.name);
    bus.module().motion().setEnabled(false);
    bus.module().set(c.reg, 0);
    ASSERT_TRUE(online());
    written.clear();
    prompter.boxes.clear();
    bus.setModulePlugged(false);
    cycle->pollPass();
    const uint32_t pressedAt = clock.tick();
    if (c.pressed)
      ASSERT_EQ(pressCommand(core->operation.context(), c.request), "");
    else
      core->link.commands.ask(c.request);
    cycle->pollPass();  // the request waits, and the panel says so
    EXPECT_TRUE(core->link.progress.visible());
    clock.advance(c.awayMs);
    bus.setModulePlugged(true);
    ASSERT_TRUE(online() || online());
    cycle->pollPass();
    EXPECT_EQ(std::count(written.begin(), written.end(), c.reg), c.sent ? 1 : 0)
        << clock.tick() - pressedAt << " ms after the press";
    EXPECT_FALSE(core->link.commands.pending(c.request));
    EXPECT_FALSE(core->link.progress.visible());
    if (c.sent) {
      EXPECT_TRUE(prompter.boxes.empty());
      continue;
    }
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_FALSE(prompter.boxes[0].held);  // a note: polling goes on
    EXPECT_EQ(prompter.boxes[0].caption, "ВНИМАНИЕ!");
    EXPECT_TRUE(prompter.boxes[0].text.contains("не отправлена: за 3 с после нажатия"));
    EXPECT_TRUE(journal().contains(" не отправлена: ждала отправки ")) << journal().toStdString();
    EXPECT_TRUE(journal().contains(" мс, дольше 3 с после нажатия"));
  }
}

// While a long job holds the worker a press is refused at once, naming the job, and nothing
// is left to go out when the job is over.
TEST_F(CommandsTest, APressDuringALongJobIsRefused) {
  {
    const WorkerActivity::Hold search(core->link.activity, "поиск модулей");
    for (WorkerCommands::Request request :
         {WorkerCommands::Push, WorkerCommands::Pull, WorkerCommands::ResetCommand}) {
      EXPECT_EQ(pressCommand(core->operation.context(), request),
                "Команда не отправлена: идёт поиск модулей");
      EXPECT_FALSE(core->link.commands.pending(request));
    }
  }
  EXPECT_FALSE(core->link.activity.busy());
  cycle->pollPass();
  EXPECT_TRUE(written.empty());
  EXPECT_TRUE(journal().contains(
      "Нажата кнопка «Вкатить/Включить». Команда не отправлена: идёт поиск модулей"));
}

TEST(FeedbackInputs, ByInputMap) {
  EXPECT_EQ(selectFeedbackInputs(1).pushRow, 23 - 16);
  EXPECT_EQ(selectFeedbackInputs(1).pullRow, 24 - 16);
  for (int map : {-1, 0, 2}) {
    EXPECT_EQ(selectFeedbackInputs(map).pushRow, 27 - 16);
    EXPECT_EQ(selectFeedbackInputs(map).pullRow, 26 - 16);
  }
}

TEST_F(CommandsTest, InputMapIsReadFromFirmware200) {
  bus.module().set(76, 1);
  core->link.commands.ask(WorkerCommands::InputMap);
  cycle->pollPass();
  EXPECT_EQ(core->operation.state.inputMap, 1);
  bus.module().installFirmware(104);
  core->link.commands.reidentify();
  ASSERT_TRUE(online());
  core->link.commands.ask(WorkerCommands::InputMap);
  cycle->pollPass();
  EXPECT_EQ(core->operation.state.inputMap, -1);
}

}  // namespace
