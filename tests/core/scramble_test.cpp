#include "core/scramble.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/process.h"

namespace zem {
namespace {

// Run in a child with the settings in its environment: prints the stored
// forms of one password.
TEST(ScrambleChild, PrintStoredForms) {
  if (!std::getenv("ZEMBREL_SCRAMBLE_CHILD")) GTEST_SKIP() << "runs only as the child of KeyAndMaskAreSettings";
  std::printf("letters=%s simple=%s\n", ScrambleLetters(QStringLiteral("пароль-1")).toUtf8().constData(),
              QString::fromLatin1(SimpleScramble(QByteArray("secret")).toHex()).toUtf8().constData());
  std::printf("back=%s\n", UnscrambleLetters(ScrambleLetters(QStringLiteral("пароль-1"))).toUtf8().constData());
}

std::string ChildOutput(const std::vector<std::string>& env) {
  std::vector<std::string> argv = {"env", "ZEMBREL_SCRAMBLE_CHILD=1"};
  argv.insert(argv.end(), env.begin(), env.end());
  argv.push_back(std::string(ZEMBREL_BINARY_DIR) + "/core_tests");
  argv.push_back("--gtest_filter=ScrambleChild.PrintStoredForms");
  platform::TProcessOptions options;
  options.output = platform::TChildOutput::kCapture;
  const auto r = platform::RunToEnd(argv, options, 30000);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const auto at = r.out.find("letters=");
  return at == std::string::npos ? std::string() : r.out.substr(at, r.out.find('\n', r.out.find("back=")) - at);
}

// The built-in key and mask are only defaults: an installation can set its
// own, and reads back what it wrote with them.
TEST(Scramble, KeyAndMaskAreSettings) {
  const std::string builtin = ChildOutput({});
  const std::string own = ChildOutput({"ZEMBREL_SCRAMBLE_KEY=0123456789abcdefghijklmnopqrstuvwxyzABCD", "ZEMBREL_SCRAMBLE_MASK=17"});
  const std::string too_short = ChildOutput({"ZEMBREL_SCRAMBLE_KEY=short", "ZEMBREL_SCRAMBLE_MASK=999"});
  ASSERT_FALSE(builtin.empty());
  EXPECT_NE(builtin.substr(0, builtin.find(" simple")), own.substr(0, own.find(" simple")));
  EXPECT_NE(builtin.substr(builtin.find("simple")), own.substr(own.find("simple")));
  EXPECT_NE(own.find("back=пароль-1"), std::string::npos) << own;
  // Unusable values leave the defaults.
  EXPECT_EQ(too_short, builtin);
}

}  // namespace
}  // namespace zem
