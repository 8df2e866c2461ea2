#include <zant/velmora_host/settings/settings.hpp>

#include <zant/velmora_host/base/refusal.hpp>
#include <zant/velmora_host/services/temporary_directory.hpp>

#include <Poco/Util/MapConfiguration.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <boost/algorithm/string/predicate.hpp>
#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace zant::velmora_host {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAre;
using zant::logging::severity_level;

class SettingsTest : public ::testing::Test {
 protected:
  SettingsTest() { sources_.file = directory_.path() / "package-minder.properties"; }

  void given_file(const std::string& text) const {
    std::ofstream(sources_.file.string(), std::ios::binary) << text;
  }
  void given_override(const std::string& key, const std::string& value) {
    sources_.overrides.emplace_back(key, value);
  }
  void given_server(const std::string& key, const std::string& value) {
    if (!sources_.server) {
      sources_.server = new Poco::Util::MapConfiguration;
      sources_.server_name = "server.ini";
    }
    sources_.server->setString(key, value);
  }
  std::string file() const { return sources_.file.string(); }

  std::vector<std::string> refusals() const {
    try {
      const Settings settings(sources_);
    } catch (const Refusal& refusal) {
      EXPECT_EQ(refusal.reason(), Refusal_Reason::BAD_SETTINGS);
      return refusal.messages();
    }
    return {};
  }

  std::vector<std::string> codes() const {
    std::vector<std::string> codes;
    try {
      const Settings settings(sources_);
    } catch (const Refusal& refusal) {
      for (const auto& finding : refusal.findings()) {
        codes.push_back(finding.code);
      }
    }
    return codes;
  }

  Temporary_Directory directory_;
  Settings_Sources sources_;
};

TEST_F(SettingsTest, HaveDefaultsWithoutAFile) {
  const Settings settings(sources_);

  EXPECT_EQ(settings.interval(), std::chrono::seconds(3600));
  EXPECT_TRUE(settings.automatic_upgrades());
  EXPECT_FALSE(settings.purge_on_removal());
  EXPECT_TRUE(
      boost::algorithm::ends_with(settings.staging_directory().string(), "/share/package-minder/staging"));
  EXPECT_TRUE(boost::algorithm::ends_with(settings.state_directory().string(), "/lib/package-minder"));
  EXPECT_EQ(settings.command_time_limit(), std::chrono::seconds(1800));
  EXPECT_EQ(settings.command_kill_delay(), std::chrono::seconds(10));
  EXPECT_EQ(settings.log_level(), severity_level::info);
  EXPECT_EQ(settings.log_format(), Log_Format::AUTO);
}

TEST_F(SettingsTest, LeaveTheLibrarysKeysUnsetWithoutAFile) {
  const Settings settings(sources_);

  EXPECT_FALSE(settings.configuration().has("package.apt.repo.url"));
}

TEST_F(SettingsTest, OfTheFileWinOverTheDefaults) {
  given_file(
      "# a comment\n"
      "minder.interval = 60\n"
      "minder.automatic_upgrades=no\n"
      "minder.purge_on_removal = yes\n"
      "minder.staging_directory: /srv/staging\n"
      "minder.state_directory = /srv/state\n"
      "minder.command_time_limit = 100\n"
      "minder.command_kill_delay = 5\n"
      "minder.log.level = debug\n"
      "minder.log.format = journal\n"
      "package.apt.repo.channel = beta\n");

  const Settings settings(sources_);

  EXPECT_EQ(settings.interval(), std::chrono::seconds(60));
  EXPECT_FALSE(settings.automatic_upgrades());
  EXPECT_TRUE(settings.purge_on_removal());
  EXPECT_EQ(settings.staging_directory(), "/srv/staging");
  EXPECT_EQ(settings.state_directory(), "/srv/state");
  EXPECT_EQ(settings.command_time_limit(), std::chrono::seconds(100));
  EXPECT_EQ(settings.command_kill_delay(), std::chrono::seconds(5));
  EXPECT_EQ(settings.log_level(), severity_level::debug);
  EXPECT_EQ(settings.log_format(), Log_Format::JOURNAL);
  EXPECT_EQ(settings.configuration().getString("package.apt.repo.channel"), "beta");
}

TEST_F(SettingsTest, OfTheCommandLineWinOverTheFileAndLaterOnesOverEarlierOnes) {
  given_file("minder.interval = 60\nminder.log.format = journal\n");
  given_override("minder.interval", "70");
  given_override("minder.interval", "80");

  const Settings settings(sources_);

  EXPECT_EQ(settings.interval(), std::chrono::seconds(80));
  EXPECT_EQ(settings.log_format(), Log_Format::JOURNAL);
}

TEST_F(SettingsTest, ShowNoPasswordOfAnAddressThatTheyRefuse) {
  given_file(
      "package.apt.repo.url = https://user:secret@repo.test/\n"
      "package.dnf.repo.url = https://user:secret@repo.test/a b\n"
      "package.dnf.repo.gpg_key = user:secret@repo.test/key\n"
      "package.dnf.repo.baseurl https://user:secret@repo.test/\n");

  const auto messages = refusals();

  EXPECT_EQ(messages.size(), 4U);
  EXPECT_THAT(messages, Each(::testing::Not(::testing::HasSubstr("secret"))));
  EXPECT_THAT(messages,
              ::testing::Contains(StartsWith(
                  file() + ":1: package.apt.repo.url is \"https://***@repo.test/\"; must not hold")));
}

TEST_F(SettingsTest, MayReferToEachOtherAndToDefaults) {
  given_file(
      "package.apt.repo.channel = beta\n"
      "package.apt.repo.url = https://mirror.example/${package.apt.repo.channel}/\n"
      "package.dnf.repo.channel = ${minder.log.level}\n");

  const Settings settings(sources_);

  EXPECT_EQ(settings.configuration().getString("package.apt.repo.url"), "https://mirror.example/beta/");
  EXPECT_EQ(settings.configuration().getString("package.dnf.repo.channel"), "info");
}

TEST_F(SettingsTest, KeepReferencesThatAreOthersBusiness) {
  given_override("package.apt.repo.origins_pattern", "origin=Debian,codename=${distro_codename}");

  const Settings settings(sources_);

  EXPECT_EQ(settings.configuration().getString("package.apt.repo.origins_pattern"),
            "origin=Debian,codename=${distro_codename}");
}

TEST_F(SettingsTest, ThatReferToThemselvesAreRefused) {
  given_file("package.apt.repo.url = https://${package.apt.repo.url}/\n");

  EXPECT_THAT(
      refusals(),
      ElementsAre(file() + ":1: package.apt.repo.url refers to itself; a reference ${...} names another key, "
                           "and never in a circle"));
}

TEST_F(SettingsTest, AreRefusedEachWithItsOwnMessage) {
  given_file("minder.interval = soon\nminder.log.level = info\nminder.command_kill_delay = 0\n");
  given_override("minder.log.format", "colourful");

  EXPECT_THAT(
      refusals(),
      ElementsAre(
          file() + ":1: minder.interval is \"soon\"; must be a whole number of seconds from 1 to 3600",
          file() + ":3: minder.command_kill_delay is \"0\"; must be a whole number of seconds "
                   "from 1 to 600",
          "--set: minder.log.format is \"colourful\"; must be one of auto, terminal, journal"));
}

TEST_F(SettingsTest, ThatAreOverriddenAreNotJudged) {
  given_file("minder.interval = soon\n");
  given_override("minder.interval", "60");

  EXPECT_THAT(refusals(), ElementsAre());
}

TEST_F(SettingsTest, WithUnknownKeysAreRefusedWithTheLineAndTheNearestKey) {
  given_file(
      "# comment\n"
      "minders.interval = 60\n"
      "Minder.Interval = 60\n"
      "packages.apt.repo.url = https://repo.velmora.test/\n"
      "mirror = x\n");
  given_override("minder.log.levle", "info");

  EXPECT_THAT(
      refusals(),
      ElementsAre(file() + ":2: unknown key minders.interval; did you mean minder.interval?",
                  file() + ":3: unknown key Minder.Interval; did you mean minder.interval?",
                  file() + ":4: unknown key packages.apt.repo.url; did you mean package.apt.repo.url?",
                  file() + ":5: unknown key mirror; package-minder.properties(5) lists the known keys",
                  "--set: unknown key minder.log.levle; did you mean minder.log.level?"));
  EXPECT_THAT(codes(), Each("settings.unknown_key"));
}

TEST_F(SettingsTest, WithAnUnknownKeyAreRefusedAlsoWhereAGoodOneIsMissing) {
  given_file("package.apt = x\n.minder.interval = 60\nminder.interval. = 60\nour..mirror = y\n");

  EXPECT_THAT(
      refusals(),
      ElementsAre(file() + ":1: unknown key package.apt; package-minder.properties(5) lists the known keys",
                  file() + ":2: unknown key .minder.interval; did you mean minder.interval?",
                  file() + ":3: unknown key minder.interval.; did you mean minder.interval?",
                  file() + ":4: unknown key our..mirror; package-minder.properties(5) lists the known "
                           "keys"));
}

TEST_F(SettingsTest, WithAKeyOfManyLevelsAreRefused) {
  std::string key = "package";
  for (int level = 0; level < 100000; ++level) {
    key += ".a";
  }
  given_file(key + " = x\n");

  ASSERT_EQ(refusals().size(), 1U);
  EXPECT_THAT(refusals()[0], StartsWith(file() + ":1: unknown key package.a.a."));
  EXPECT_LT(refusals()[0].size(), 2000U);
}

TEST_F(SettingsTest, AreRefusedWithLinesThatAreNone) {
  given_file("minder.interval = 60\nminder.log.level debug\n= nothing\n");

  EXPECT_THAT(
      refusals(),
      ElementsAre(file() + ":2: \"minder.log.level debug\" is not a setting; a line must be KEY = VALUE, or "
                           "a comment that begins with #",
                  file() + ":3: \"= nothing\" is not a setting; a line must be KEY = VALUE, or a comment "
                           "that begins with #"));
  EXPECT_THAT(codes(), Each("settings.not_a_setting"));
}

TEST_F(SettingsTest, HaveCodesForTheirFaults) {
  given_file("minder.interval = 0\npackage.apt.repo.url = ${package.apt.repo.url}\n");

  EXPECT_THAT(codes(), ElementsAre("settings.bad_value", "settings.circular_reference"));
}

TEST_F(SettingsTest, OfTwoLinesForTheSameKeyTakeTheLater) {
  given_file("minder.interval = soon\nminder.interval = 60\n");

  EXPECT_EQ(Settings(sources_).interval(), std::chrono::seconds(60));
}

TEST_F(SettingsTest, RefuseAReferenceThatIsPutTogether) {
  given_file(
      "package.choco.repo.source_location = $\n"
      "package.choco.upgrade_scheduler.options = ${package.choco.repo.source_location}{minder.log.level}\n");

  EXPECT_THAT(
      refusals(),
      ElementsAre(file() + ":2: package.choco.upgrade_scheduler.options is \"${minder.log.level}\"; must not "
                           "put a reference ${...} together from parts"));
}

// --- Empty values ------------------------------------------------------------

TEST_F(SettingsTest, ThatAreEmptyAreNotSetWhereTheDefaultIsNothingOrDependsOnTheHost) {
  given_file(
      "minder.metrics_file =\n"
      "minder.base_directory =\n"
      "package.apt.repo.url =\n"
      "package.apt.repo.channel =\n"
      "package.apt.upgrade_timer.on_calendar =\n"
      "package.apt.upgrade_timer.randomized_delay =\n"
      "package.dnf.repo.baseurl =\n"
      "package.dnf.upgrade_timer.on_calendar =\n"
      "package.dnf.upgrade_timer.randomized_delay =\n"
      "package.choco.repo.source_location =\n");

  const Settings settings(sources_);

  EXPECT_EQ(settings.metrics_file(), "");
  Poco::Util::AbstractConfiguration::Keys groups;
  settings.configuration().keys(groups);
  EXPECT_THAT(groups, ElementsAre("minder"));
  EXPECT_FALSE(settings.configuration().has("minder.metrics_file"));
  EXPECT_FALSE(settings.configuration().has("minder.base_directory"));
}

TEST_F(SettingsTest, ThatAreEmptyAreRefusedElsewhere) {
  given_file("minder.interval =\npackage.apt.repo.origins_pattern =\npackage.dnf.repo.url =\n");

  EXPECT_THAT(
      refusals(),
      ElementsAre(file() + ":1: minder.interval is \"\"; must be a whole number of seconds from 1 to 3600",
                  file() +
                      ":2: package.apt.repo.origins_pattern is \"\"; must name at least one origin, such as "
                      "o=NAME",
                  file() + ":3: package.dnf.repo.url is \"\"; must be an address such as "
                           "https://repo.example/path, without blanks or quotes"));
}

TEST_F(SettingsTest, ThatAreEmptyTakeTheValueOfALowerLayerAway) {
  given_file("package.dnf.repo.baseurl = https://repo.velmora.test/\n");
  given_override("package.dnf.repo.baseurl", "");

  EXPECT_FALSE(Settings(sources_).configuration().has("package.dnf.repo.baseurl"));
}

TEST_F(SettingsTest, MayBeEmptyWhereThatIsAValue) {
  given_override("package.choco.upgrade_scheduler.options", "");

  EXPECT_EQ(
      Settings(sources_).configuration().getString("package.choco.upgrade_scheduler.options", "default"), "");
}

// --- The configuration of a server -------------------------------------------

TEST_F(SettingsTest, OfAServerWinOverTheFileAndLoseToOverrides) {
  given_file("minder.interval = 60\nminder.log.level = debug\nminder.log.format = journal\n");
  given_server("minder.interval", "70");
  given_server("minder.log.level", "error");
  given_override("minder.interval", "80");

  const Settings settings(sources_);

  EXPECT_EQ(settings.interval(), std::chrono::seconds(80));
  EXPECT_EQ(settings.log_level(), severity_level::error);
  EXPECT_EQ(settings.log_format(), Log_Format::JOURNAL);
}

TEST_F(SettingsTest, OfAServerAreTakenOverWithItsReferencesResolved) {
  given_server("own.host", "mirror.example");
  given_server("package.apt.repo.url", "https://${own.host}/velmora/");

  const Settings settings(sources_);
  given_server("own.host", "another.example");

  EXPECT_EQ(settings.configuration().getString("package.apt.repo.url"), "https://mirror.example/velmora/");
  EXPECT_FALSE(settings.configuration().has("own.host"));
}

TEST_F(SettingsTest, OfAServerAreJudgedInTheirGroupsOnly) {
  given_server("minders.interval", "x");
  given_server("http.port", "x");
  given_server("minder.intervall", "60");
  given_server("package.apt.repo.bandwidth_limit", "fast");

  EXPECT_THAT(refusals(),
              ElementsAre("server.ini: unknown key minder.intervall; did you mean minder.interval?",
                          "server.ini: package.apt.repo.bandwidth_limit is \"fast\"; must be a whole "
                          "number of kB/s from 0 to 2147483647"));
}

TEST_F(SettingsTest, OfAServerWithReferencesInACircleAreRefused) {
  given_server("package.apt.repo.url", "${package.apt.repo.url}");

  EXPECT_THAT(refusals(), ElementsAre(StartsWith("server.ini: package.apt.repo.url has no value: ")));
  EXPECT_THAT(codes(), ElementsAre("settings.circular_reference"));
}

TEST_F(SettingsTest, OfAServerWithStrangeKeysAreRefused) {
  given_server("package..url", "x");
  given_server("minder.a.b.c.d.e.f.g.h.i.j", "x");
  given_server("minder.interval.x", "x");

  EXPECT_THAT(refusals(), UnorderedElementsAre(StartsWith("server.ini: unknown key package."),
                                               StartsWith("server.ini: unknown key minder.a.b.c.d.e.f.g"),
                                               StartsWith("server.ini: unknown key minder.interval.x")));
}

TEST_F(SettingsTest, HaveANameForTheServersConfiguration) {
  given_server("minder.interval", "0");
  sources_.server_name = Settings_Sources().server_name;

  EXPECT_THAT(refusals(), ElementsAre(StartsWith("the server's configuration: minder.interval is ")));
}

// --- Where settings come from ------------------------------------------------

Effective_Setting find(const Settings& settings, const std::string& key) {
  const auto& all = settings.all();
  return *std::find_if(all.begin(), all.end(), [&key](const auto& setting) { return setting.key == key; });
}

TEST_F(SettingsTest, KnowWhereTheyComeFrom) {
  given_file("\nminder.interval = 60\npackage.dnf.repo.baseurl =\n");
  given_server("minder.log.format", "journal");
  given_override("minder.log.level", "debug");

  const Settings settings(sources_);

  EXPECT_EQ(settings.all().size(), 30U);
  EXPECT_EQ(find(settings, "minder.interval"),
            (Effective_Setting{"minder.interval", "60", Setting_Source::FILE, file() + ":2"}));
  EXPECT_EQ(find(settings, "package.dnf.repo.baseurl"),
            (Effective_Setting{"package.dnf.repo.baseurl", "", Setting_Source::FILE, file() + ":3"}));
  EXPECT_EQ(find(settings, "minder.log.format"),
            (Effective_Setting{"minder.log.format", "journal", Setting_Source::SERVER, "server.ini"}));
  EXPECT_EQ(find(settings, "minder.log.level"),
            (Effective_Setting{"minder.log.level", "debug", Setting_Source::OVERRIDES, "--set"}));
  EXPECT_EQ(find(settings, "minder.command_kill_delay"),
            (Effective_Setting{"minder.command_kill_delay", "10", Setting_Source::DEFAULT, ""}));
  EXPECT_EQ(find(settings, "package.apt.repo.url"),
            (Effective_Setting{"package.apt.repo.url", "", Setting_Source::DEFAULT, ""}));
}

TEST(SettingSource, HasNamesForPrograms) {
  EXPECT_STREQ(to_string(Setting_Source::DEFAULT), "default");
  EXPECT_STREQ(to_string(Setting_Source::FILE), "file");
  EXPECT_STREQ(to_string(Setting_Source::SERVER), "server");
  EXPECT_STREQ(to_string(Setting_Source::OVERRIDES), "overrides");
}

TEST_F(SettingsTest, AreSharedByTheirCopies) {
  given_override("minder.interval", "60");
  auto original = std::make_unique<Settings>(sources_);

  const Settings copy = *original;
  const auto* configuration = &original->configuration();
  original.reset();

  EXPECT_EQ(&copy.configuration(), configuration);
  EXPECT_EQ(copy.interval(), std::chrono::seconds(60));
  EXPECT_EQ(copy.file(), sources_.file);
}

// --- Odd values and files ----------------------------------------------------

TEST_F(SettingsTest, ShowControlCharactersOfABadValueEscaped) {
  given_override("package.dnf.repo.throttle", "1\n2");

  EXPECT_THAT(refusals(),
              ElementsAre("--set: package.dnf.repo.throttle is \"1\\n2\"; must be a speed such as 500k, or a "
                          "percentage"));
}

TEST_F(SettingsTest, AreTextWithoutControlCharactersWhateverTheirRuleSays) {
  given_override("package.apt.repo.origins_pattern", "o=Qu\xfforvane");
  EXPECT_THAT(refusals(),
              ElementsAre("--set: package.apt.repo.origins_pattern is \"o=Qu\\xfforvane\"; must be "
                          "UTF-8 text without control characters"));

  given_override("package.apt.repo.origins_pattern", "o=Qu\xc2\x85orvane");
  EXPECT_THAT(refusals(),
              ElementsAre("--set: package.apt.repo.origins_pattern is \"o=Qu\\u0085orvane\"; must be "
                          "UTF-8 text without control characters"));

  given_override("package.apt.repo.origins_pattern", "o=Qu\u00e4ne");
  EXPECT_THAT(refusals(), ElementsAre());
}

TEST_F(SettingsTest, InAFileThatAreNoUtf8AreNamedWithTheirLine) {
  given_file(
      "# Gr\xfc\xdf"
      "e\nminder.staging_directory = /srv/Gr\xfc\xdf"
      "e\n");

  EXPECT_THAT(refusals(), ElementsAre(file() + ":2: minder.staging_directory is \"/srv/Gr\\xfc\\xdfe\"; "
                                               "must be UTF-8 text without control characters"));
}

TEST_F(SettingsTest, OfAbsurdLengthAreRefused) {
  given_override("package.apt.repo.url", "https://" + std::string(1000000, 'x'));

  ASSERT_EQ(refusals().size(), 1U);
  EXPECT_LT(refusals()[0].size(), 400U);
}

TEST_F(SettingsTest, OfAFileThatSomebodyNamedAndThatIsMissingAreRefused) {
  sources_.file_is_required = true;

  EXPECT_THAT(
      refusals(),
      ElementsAre(file() +
                  ": cannot be read: No such file or directory; it must be readable by the administrator"));
}

TEST_F(SettingsTest, OfADirectoryAreRefused) {
  boost::filesystem::create_directory(sources_.file);

  EXPECT_THAT(refusals(), ElementsAre(file() + ": is a directory; name a settings file"));
}

TEST_F(SettingsTest, OfABinaryFileAreRefused) {
  given_file(
      std::string("\x7f"
                  "ELF\0\0",
                  6));

  EXPECT_THAT(refusals(), ElementsAre(file() + ": is not a text file; it consists of lines KEY = VALUE"));
}

TEST_F(SettingsTest, OfAnEmptyFileAreTheDefaults) {
  given_file("");

  EXPECT_EQ(Settings(sources_).interval(), std::chrono::seconds(3600));
}

}  // namespace
}  // namespace zant::velmora_host
