// The help files the build puts beside the program: both languages hold the
// same topics, and every link of the contents leads to one.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace zem::test {
namespace {

// A failed open is recorded but does not stop the test: the result is then an empty string, so the
// later topic checks fail as well.
QString ReadHelp(const char* name) {
  QFile f(QStringLiteral(ZEMBREL_BINARY_DIR "/") + QString::fromLatin1(name));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name << " is not beside the program";
  return QString::fromUtf8(f.readAll());
}

// The pattern needs one capturing group; repeated captures collapse into one entry.
QSet<QString> Matches(const QString& text, const char* pattern) {
  QSet<QString> out;
  for (const auto& m : QRegularExpression(QString::fromLatin1(pattern)).globalMatch(text))
    out << m.captured(1);
  return out;
}

}  // namespace

TEST(TrayHelp, BothLanguagesHoldTheSameTopics) {
  const QString rus = ReadHelp("ZembrelRus.html");
  const QString eng = ReadHelp("ZembrelEng.html");
  // The re delimiter is needed because the pattern itself contains )", which would end a plain raw
  // string.
  const QSet<QString> rus_topics = Matches(rus, R"re(id="([^"]+)")re");
  const QSet<QString> eng_topics = Matches(eng, R"re(id="([^"]+)")re");
  EXPECT_EQ(rus_topics, eng_topics);
  // Two empty sets would also compare equal, so these names prove that topics were found.
  for (const char* topic : {"contents", "start", "main-window", "busy-files", "password", "about"})
    EXPECT_TRUE(rus_topics.contains(QString::fromLatin1(topic))) << topic;
  for (const QString* text : {&rus, &eng}) {
    const QSet<QString> topics = Matches(*text, R"re(id="([^"]+)")re");
    // Takes only links within the page, each checked against its own language's topics:
    // href="#start" needs id="start".
    for (const QString& link : Matches(*text, R"re(href="#([^"]+)")re"))
      EXPECT_TRUE(topics.contains(link)) << "a link to a missing topic: " << link.toStdString();
  }
  EXPECT_TRUE(rus.contains(QStringLiteral("lang=\"ru\"")));
  EXPECT_TRUE(eng.contains(QStringLiteral("lang=\"en\"")));
}

}  // namespace zem::test
