#include <zant/velmora_host/families/dnf/dnf_outlook.hpp>

#include <zant/velmora_host/base/iso_time.hpp>

#include <support/host_side/el_host.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zant::velmora_host {
namespace {

using test_support::El_Host;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr const char* SHOW = "TZ=UTC timeout --kill-after=1 4 systemctl show *";
constexpr const char* PREVIEW = "interpreter=*";
constexpr const char* JOURNAL =
    "timeout --kill-after=1 4 journalctl --quiet --no-pager --output=cat --lines=300 "
    "--unit=dnf-automatic-install.service 2> /dev/null | tail --bytes=20000";
constexpr const char* INSTALLED =
    "timeout --kill-after=1 4 rpm --query --queryformat '%{VERSION}-%{RELEASE}\\n' zant-velmora 2> /dev/null";

class DnfOutlook : public ::testing::Test {
 protected:
  DnfOutlook() {
    host_.write("/private/x", "");
    answer_units("");
    answer_preview(R"({"installed": "1.0-1", "offered": "1.0-1", "newer": false, "refreshed": 1795329600,
                       "address": "https://repo.velmora.example/velmora-yum-repo/repos/systemd-production",
                       "obstacles": []})");
    host_.system->on(INSTALLED, 0, "1.0-1");
  }

  void answer_units(const std::string& of_service, const std::string& of_timer = "") {
    host_.system->on_like(SHOW, 0,
                          "Id=dnf-automatic-install.timer\nLoadState=loaded\nActiveState=active\n"
                          "NextElapseUSecRealtime=Mon 2026-11-23 03:00:00 UTC\n" +
                              of_timer +
                              "\n"
                              "Id=dnf-automatic-install.service\nLoadState=loaded\nActiveState=inactive\n"
                              "ExecStart={ path=/usr/bin/dnf-automatic ; argv[]=/usr/bin/dnf-automatic "
                              "/etc/dnf/automatic.conf --installupdates ; ignore_errors=no ; }\n" +
                              of_service);
  }

  void answer_preview(const std::string& text, int exit_code = 0) {
    host_.system->on_like(PREVIEW, exit_code, text);
  }

  Upgrade_Outlook outlook(bool online = false) {
    const Settings settings = host_.settings();
    return dnf_outlook::find(
        {settings, host_.services, init_, "/private", online, parse_iso_time("2026-11-22T12:00:00Z")});
  }

  std::vector<std::string> codes() {
    std::vector<std::string> codes;
    for (const auto& cause : outlook().causes) {
      codes.push_back(cause.code);
    }
    return codes;
  }

  El_Host host_;
  velmora::Init init_ = velmora::Init::systemd;
};

TEST_F(DnfOutlook, OfAHealthyHostHasNoCause) {
  const Upgrade_Outlook found = outlook();

  EXPECT_THAT(found.causes, IsEmpty());
  EXPECT_EQ(found.installed, "1.0-1");
  EXPECT_EQ(found.offered, "1.0-1");
  EXPECT_FALSE(found.newer_is_offered);
  EXPECT_EQ(found.next_run, parse_iso_time("2026-11-23T03:00:00Z"));
  EXPECT_TRUE(found.refreshed);
}

TEST_F(DnfOutlook, AsksWithTheArgumentsOfTheService) {
  outlook(true);

  const std::string request = host_.read("/private/request");
  EXPECT_THAT(
      request,
      HasSubstr(R"("arguments":["/usr/bin/dnf-automatic","/etc/dnf/automatic.conf","--installupdates"])"));
  EXPECT_THAT(request, HasSubstr(R"("online":true)"));
  EXPECT_THAT(request, HasSubstr(R"("package":"zant-velmora")"));
}

TEST_F(DnfOutlook, IsNotGuessedWhenTheToolsFail) {
  for (const char* output :
       {"", "nonsense", "{}", "[1]", R"({"installed": 1})", "\xff\xfe",
        R"({"installed": "1", "offered": "", "newer": false, "refreshed": "x", "obstacles": []})",
        R"({"installed": "1", "offered": "", "newer": false, "refreshed": null, "obstacles": [1]})"}) {
    answer_preview(output);
    EXPECT_THAT(codes(), ElementsAre("tools.failed")) << output;
  }
  answer_preview("Traceback: no module named dnf", 1);
  EXPECT_THAT(codes(), ElementsAre("tools.failed"));
  EXPECT_THAT(outlook().causes.at(0).evidence, HasSubstr("no module named dnf"));
  EXPECT_EQ(outlook().installed, "1.0-1") << "rpm says it without DNF";
}

TEST_F(DnfOutlook, HasNoTimeThatTheClockCannotHold) {
  answer_preview(R"({"installed": "1", "offered": "1", "newer": false, "refreshed": 99999999999999,
                     "obstacles": []})");
  EXPECT_FALSE(outlook().refreshed);
  EXPECT_THAT(codes(), IsEmpty());
}

TEST_F(DnfOutlook, SurvivesWordsWithoutEnd) {
  const std::string words = "http://" + std::string(1000000, 'x');
  answer_preview(R"({"installed": "1", "offered": "2", "newer": true, "refreshed": null,
                     "obstacles": [{"kind": "unreadable", "words": ")" +
                 words + R"("}]})");

  EXPECT_EQ(outlook().causes.at(0).evidence, words);
}

TEST_F(DnfOutlook, TellsAPreviewThatFailedFromOneThatTookTooLong) {
  answer_preview("", 124);
  EXPECT_THAT(codes(), ElementsAre("tools.time_limit"));
  EXPECT_THAT(outlook().causes.at(0).evidence, HasSubstr("no answer within 8 seconds"));
  EXPECT_THAT(outlook(true).causes.at(0).evidence, HasSubstr("no answer within 24 seconds"));

  answer_preview("", 137);
  EXPECT_THAT(codes(), ElementsAre("tools.time_limit"));

  answer_preview("", 1);
  EXPECT_THAT(codes(), ElementsAre("tools.failed"));
  EXPECT_EQ(outlook().causes.at(0).remedy,
            "Repair DNF, until dnf-automatic /etc/dnf/automatic.conf --no-installupdates "
            "--no-downloadupdates ends well");
}

TEST_F(DnfOutlook, TakesTheNewVersionWhileAnUpgradeHasBoth) {
  answer_preview("nonsense");
  host_.system->on(INSTALLED, 0, "1.0-1\n2.0-1\n");

  EXPECT_EQ(outlook().installed, "2.0-1");
}

TEST_F(DnfOutlook, NamesALockThatIsHeld) {
  answer_preview(R"({"installed": "1.0-1", "offered": "1.0-1", "newer": false, "refreshed": 1795329600,
                     "obstacles": [], "locks": ["/var/cache/dnf/metadata_lock.pid"]})");
  host_.write("/var/cache/dnf/metadata_lock.pid", "4711");
  const char* process = "LC_ALL=C timeout --kill-after=1 5 ps -o etimes=,comm= -p 4711 2>&1";
  host_.system->on(process, 1, "");
  EXPECT_THAT(codes(), IsEmpty()) << "DNF takes over what a dead process has left";

  host_.system->on(process, 0, "   60 dnf-automatic\n");
  EXPECT_THAT(codes(), IsEmpty()) << "DNF is at work";

  host_.system->on(process, 0, " 7201 dnf-automatic\n");
  Causes causes = outlook().causes;
  ASSERT_EQ(causes.size(), 1U);
  EXPECT_EQ(causes[0].code, "lock.held");
  EXPECT_EQ(causes[0].effect, Cause_Effect::BLOCKS);
  EXPECT_EQ(causes[0].remedy, "kill 4711");

  host_.system->on(process, 0, "   60 httpd\n");
  causes = outlook().causes;
  ASSERT_EQ(causes.size(), 1U);
  EXPECT_EQ(causes[0].effect, Cause_Effect::OBSCURES);
  EXPECT_EQ(causes[0].remedy, "rm /var/cache/dnf/metadata_lock.pid");
}

TEST_F(DnfOutlook, NamesAnAdministratorsChangeOfTheService) {
  host_.write("/etc/systemd/system/dnf-automatic-install.service.d/local.conf",
              "# less\n[Service]\nNice=5\nMemoryMax=10M\n");
  answer_units("DropInPaths=/etc/systemd/system/dnf-automatic-install.service.d/local.conf\n");

  const Causes causes = outlook().causes;

  ASSERT_EQ(causes.size(), 1U);
  EXPECT_EQ(causes[0].code, "service.changed");
  EXPECT_EQ(causes[0].evidence,
            "/etc/systemd/system/dnf-automatic-install.service.d/local.conf:4: MemoryMax=10M");
}

TEST_F(DnfOutlook, BoundsWhatAToolSays) {
  answer_preview(std::string(1000000, 'x'), 1);

  EXPECT_LT(outlook().causes.at(0).evidence.size(), 3000U);
}

TEST_F(DnfOutlook, IsNotGuessedWhenSystemdDoesNotAnswer) {
  host_.system->on_like(SHOW, 1, "Failed to connect to bus");

  EXPECT_THAT(codes(), ElementsAre("tools.failed"));
}

TEST_F(DnfOutlook, NamesAHostThatNothingStartsUpgradesOn) {
  init_ = velmora::Init::other;

  EXPECT_THAT(codes(), ElementsAre("timer.no_systemd"));
}

TEST_F(DnfOutlook, NamesMetadataOfLongAgo) {
  answer_preview(R"({"installed": "1.0-1", "offered": "1.0-1", "newer": false, "refreshed": 1795000000,
                     "obstacles": []})");

  EXPECT_THAT(codes(), ElementsAre("repository.not_refreshed"));

  answer_units("", "ActiveEnterTimestamp=Sun 2026-11-22 11:00:00 UTC\n");
  EXPECT_THAT(codes(), IsEmpty()) << "the host was off";
}

TEST_F(DnfOutlook, NamesAnotherRepositoryThanTheSettingsDo) {
  answer_preview(R"({"installed": "1.0-1", "offered": "1.0-1", "newer": false, "refreshed": 1795329600,
                     "address": "https://mirror.velmora.test/", "obstacles": []})");

  EXPECT_THAT(codes(), ElementsAre("repository.out_of_step"));
}

TEST_F(DnfOutlook, ShowsNoPasswordOfAnAddress) {
  answer_preview(R"({"installed": "1.0-1", "offered": "1.0-1", "newer": false, "refreshed": 1795329600,
                     "address": "http://who:secret@nobody.test/", "obstacles": [{"kind": "unreachable",
                     "address": "http://who:secret@nobody.test/",
                     "words": "Curl error (6) for http://who:secret@nobody.test/x [mail a@b]"}]})");

  const Causes causes = outlook().causes;

  ASSERT_EQ(causes.size(), 2U);
  EXPECT_EQ(causes[0].evidence,
            "http://***@nobody.test/: Curl error (6) for http://***@nobody.test/x [mail a@b]");
  EXPECT_THAT(causes[1].evidence, Not(HasSubstr("secret")));
}

TEST_F(DnfOutlook, ForgivesOneNightWithoutTheNetwork) {
  answer_units("ExecMainExitTimestamp=Sun 2026-11-22 03:10:00 UTC\nResult=exit-code\n");
  const std::string failed =
      "\nStarting dnf-automatic-install.service - x...\nError: Failed to download metadata for repo "
      "'baseos'\n"
      "dnf-automatic-install.service: Failed with result 'exit-code'.";
  host_.system->on(JOURNAL, 0, "\nStarting dnf-automatic-install.service - x...\nFinished" + failed);
  EXPECT_THAT(codes(), IsEmpty());

  host_.system->on(JOURNAL, 0, failed + failed);
  EXPECT_THAT(codes(), ElementsAre("run.failed"));
}

TEST_F(DnfOutlook, NamesARunThatFailedForAnotherReason) {
  answer_units("ExecMainExitTimestamp=Sun 2026-11-22 03:10:00 UTC\nResult=exit-code\n");
  host_.system->on(JOURNAL, 0, "\nStarting dnf-automatic-install.service - x...\nError: strange\n");

  const Causes causes = outlook().causes;

  ASSERT_EQ(causes.size(), 1U);
  EXPECT_EQ(causes[0].code, "run.failed");
  EXPECT_EQ(causes[0].effect, Cause_Effect::OBSCURES);
  EXPECT_THAT(causes[0].evidence, HasSubstr("Error: strange"));
  EXPECT_EQ(causes[0].remedy,
            "Correct what these words name, until systemctl start dnf-automatic-install.service ends well");
}

TEST_F(DnfOutlook, NamesAScriptThatFailsEachNight) {
  // dnf-automatic itself ends well.
  answer_units("ExecMainExitTimestamp=Sun 2026-11-22 03:10:00 UTC\nResult=success\n");
  answer_preview(R"({"installed": "1.0-1", "offered": "2.0-1", "newer": true, "refreshed": 1795329600,
                     "obstacles": []})");
  host_.system->on(JOURNAL, 0,
                   "\nStarting dnf-automatic-install.service - x...\n"
                   "Error in PREIN scriptlet in rpm package zant-velmora-2.0-1.noarch\n");

  EXPECT_THAT(codes(), ElementsAre("package.script_failed"));
}

TEST_F(DnfOutlook, AsksNoJournalWhenTheReasonIsKnown) {
  answer_units("ExecMainExitTimestamp=Sun 2026-11-22 03:10:00 UTC\nResult=exit-code\n");
  answer_preview(R"({"installed": "1.0-1", "offered": "1.0-1", "newer": false, "refreshed": 1795329600,
                     "obstacles": [{"kind": "no_key"}]})");

  EXPECT_THAT(codes(), ElementsAre("repository.key_not_imported"));
  EXPECT_THAT(host_.system->commands(), Not(::testing::Contains(JOURNAL)));
}

TEST_F(DnfOutlook, DependsOnConfigurationCacheAndDatabase) {
  EXPECT_THAT(dnf_outlook::inputs(), ::testing::IsSupersetOf(std::vector<boost::filesystem::path>{
                                         "/etc/dnf", "/etc/yum.repos.d", "/var/cache/dnf", "/var/lib/rpm"}));
}

}  // namespace
}  // namespace zant::velmora_host
