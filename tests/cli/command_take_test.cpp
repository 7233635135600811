// ravuzer take: the sayings of a message, best first, and the one chosen added as add adds it.
#include <gtest/gtest.h>

#include <memory>

#include "cli/command_fixture.h"
#include "cli/take.h"
#include "console/memory_device.h"
#include "support/keys.h"
#include "support/mail_samples.h"

namespace {

TEST_F(CommandTest, TakeFirstAddsTheFirstSayingAsAddDoes) {
  CommandSetting setting{.input = kSignedMail};
  CommandResult r = RunWords({"take", "--first", "T.TAG"}, setting);
  EXPECT_EQ(r.exitCode, kCommandDone) << r.err;
  EXPECT_EQ(dir.Read("T.TAG"), kBannerCrLf + "Alice Example\r\n");
  // The same again is already there: nothing to do, the file as it was.
  r = RunWords({"take", "--first", "T.TAG"}, setting);
  EXPECT_EQ(r.exitCode, kNothingToDo);
  EXPECT_NE(r.err.find("already in T.TAG"), std::string::npos) << r.err;
  EXPECT_EQ(dir.Read("T.TAG"), kBannerCrLf + "Alice Example\r\n");

  setting.input = "> only a quote\n";
  r = RunWords({"take", "--first", "T.TAG"}, setting);
  EXPECT_EQ(r.exitCode, kNothingToDo);
  EXPECT_EQ(r.err, "ravuzer take: the message holds no saying to take\n");
  EXPECT_EQ(RunWords({"take"}, setting).exitCode, kUsageError);
  EXPECT_EQ(RunWords({"take", "A.TAG", "B.TAG"}, setting).exitCode, kUsageError);
}

TEST_F(CommandTest, TakeOnTheConsoleChoosesEditsAndAdds) {
  dir.Write("T.TAG", "Already here\r\n");
  // The second candidate, its end edited, then Enter adds it.
  CommandSetting setting{
      .input = kSignedMail, .openConsole = [] {
        auto device = std::make_unique<MemoryDevice>();
        device->Ext(kScanDown).Key(kEnterKey).Ext(kScanEnd).Text(" Ever.").Key(kEnterKey);
        return std::unique_ptr<ConsoleDevice>(std::move(device));
      }};
  CommandResult r = RunWords({"take", "T.TAG"}, setting);
  EXPECT_EQ(r.exitCode, kCommandDone) << r.err;
  EXPECT_EQ(dir.Read("T.TAG"), "Already here\r\nNever trust a computer you cannot lift. Ever.\r\n");

  // Esc in the list, or in the field, adds nothing.
  for (const bool inField : {false, true}) {
    setting.openConsole = [inField] {
      auto device = std::make_unique<MemoryDevice>();
      if (inField) device->Key(kEnterKey);
      device->Key(kEscKey);
      return std::unique_ptr<ConsoleDevice>(std::move(device));
    };
    r = RunWords({"take", "T.TAG"}, setting);
    EXPECT_EQ(r.exitCode, kNothingToDo) << inField;
    EXPECT_EQ(r.err, "ravuzer take: nothing was added\n");
  }
  EXPECT_EQ(dir.Read("T.TAG"), "Already here\r\nNever trust a computer you cannot lift. Ever.\r\n");

  // Without a terminal the command says how to do without one.
  setting.openConsole = []() -> std::unique_ptr<ConsoleDevice> {
    throw std::runtime_error("no terminal");
  };
  r = RunWords({"take", "T.TAG"}, setting);
  EXPECT_EQ(r.exitCode, kCommandFailed);
  EXPECT_NE(r.err.find("--first"), std::string::npos) << r.err;
}

}  // namespace
