#include <zant/velmora_host/families/apt/repository_pin.hpp>

#include <zant/velmora_host/base/refusal.hpp>
#include <zant/velmora_host/families/apt/apt_family.hpp>
#include <zant/velmora_host/minding/cycle_runner.hpp>
#include <zant/velmora_host/minding/package_minding.hpp>
#include <zant/velmora_host/reports/check.hpp>
#include <zant/velmora_host/reports/plan.hpp>
#include <zant/velmora_host/reports/status.hpp>

#include <support/host_side/debian_host.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zant::velmora_host {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr const char* PIN = "/etc/apt/preferences.d/zant-velmora.pref";
constexpr const char* OTHER_LIST = "/etc/apt/sources.list.d/other.list";

constexpr const char* TEXT =
    "Explanation: Installed by package-minder: its setting minder.repository_packages says\n"
    "Explanation: which packages may come from this server. Changes are put back.\n"
    "Package: *\n"
    "Pin: origin \"repo.velmora.example\"\n"
    "Pin-Priority: -1\n"
    "\n"
    "Package: zant-velmora* velmora-codec\n"
    "Pin: origin \"repo.velmora.example\"\n"
    "Pin-Priority: 500\n";

class RepositoryPin : public ::testing::Test {
 protected:
  RepositoryPin() {
    host_.services.filesystem->create_directories("/etc/apt/preferences.d");
    host_.allow_changes();
  }

  void limit() { host_.set("minder.repository_packages", " zant-velmora*  velmora-codec "); }

  void lift() { host_.set("minder.repository_packages", ""); }

  Cycle_Record run_cycle() {
    const Settings settings = host_.settings();
    return Cycle_Runner("once", settings, host_.services).cycles().run_cycle().last_cycle;
  }

  std::vector<std::string> outcomes(const Cycle_Record& record) {
    std::vector<std::string> texts;
    for (const auto& file : record.files) {
      if (file.path == PIN) {
        texts.emplace_back(to_string(file.outcome));
      }
    }
    return texts;
  }

  std::vector<std::string> failures(const Cycle_Record& record) {
    std::vector<std::string> texts;
    for (const auto& failure : record.failures) {
      texts.push_back(failure.message);
    }
    return texts;
  }

  test_support::Debian_Host host_;
};

TEST_F(RepositoryPin, IsNotThereWithoutTheSetting) {
  EXPECT_TRUE(run_cycle().succeeded());

  EXPECT_THAT(host_.files_below("/etc/apt/preferences.d"), IsEmpty());
}

TEST_F(RepositoryPin, IsInstalledBeforeTheRepositoryIsRegistered) {
  limit();
  bool was_there = false;
  host_.system->during("apt-get -qq update", [&] { was_there = host_.read(PIN) == TEXT; });

  const auto record = run_cycle();

  EXPECT_TRUE(was_there);
  EXPECT_THAT(outcomes(record), ElementsAre("installed"));
  EXPECT_THAT(record.actions,
              Contains("Limiting what APT installs from repo.velmora.example to these packages: "
                       "zant-velmora* velmora-codec"));
}

TEST_F(RepositoryPin, IsRepairedAndOtherwiseLeft) {
  limit();
  run_cycle();
  EXPECT_THAT(outcomes(run_cycle()), IsEmpty());

  host_.write(PIN, "");
  EXPECT_THAT(outcomes(run_cycle()), ElementsAre("repaired"));
  EXPECT_EQ(host_.read(PIN), TEXT);
}

TEST_F(RepositoryPin, IsRemovedWhenTheSettingIsTakenAway) {
  limit();
  run_cycle();
  lift();

  EXPECT_THAT(outcomes(run_cycle()), ElementsAre("removed"));
  EXPECT_FALSE(host_.services.filesystem->exists(PIN));
}

TEST_F(RepositoryPin, IsPurgedWithTheRepositoryAndNotWithTheUpgrades) {
  limit();
  run_cycle();

  EXPECT_THAT(purge(Purge_Scope::UPGRADES, host_.settings(), host_.services), IsEmpty());
  EXPECT_TRUE(host_.services.filesystem->exists(PIN));

  EXPECT_THAT(purge(Purge_Scope::EVERYTHING, host_.settings(), host_.services), IsEmpty());
  EXPECT_FALSE(host_.services.filesystem->exists(PIN));
}

TEST_F(RepositoryPin, IsPurgedWhenTheSettingIsAlreadyGone) {
  limit();
  run_cycle();
  lift();

  EXPECT_THAT(purge(Purge_Scope::EVERYTHING, host_.settings(), host_.services), IsEmpty());

  EXPECT_FALSE(host_.services.filesystem->exists(PIN));
}

TEST_F(RepositoryPin, IsPlannedAndItsDriftShown) {
  host_.set_up();
  limit();
  host_.answer_status();

  const Plan plan = make_plan(Plan::Operation::CYCLE, host_.settings(), host_.services);
  const Status status = make_status(host_.settings(), host_.services);

  ASSERT_EQ(plan.files.size(), 1U);
  EXPECT_EQ(plan.files[0].path, PIN);
  EXPECT_EQ(plan.files[0].after, TEXT);
  ASSERT_EQ(status.drifted_repository_files.size(), 1U);
  EXPECT_EQ(status.drifted_repository_files[0].path, PIN);
  EXPECT_EQ(status.drifted_repository_files[0].drift, Status::Drift::MISSING);
  EXPECT_FALSE(host_.services.filesystem->exists(PIN));
}

TEST_F(RepositoryPin, ThatCannotBeInstalledKeepsTheRepositoryFromBeingRegistered) {
  limit();
  host_.remove("/etc/apt/preferences.d");

  EXPECT_THAT(failures(run_cycle()),
              ElementsAre("Failed to install /etc/apt/preferences.d/zant-velmora.pref"));
  EXPECT_FALSE(host_.services.filesystem->exists("/etc/apt/sources.list.d/zant-velmora.list"));
}

TEST_F(RepositoryPin, IsRefusedWhereItWouldBlockAnotherRepository) {
  limit();
  host_.write(OTHER_LIST, "deb http://user@REPO.velmora.example:8080/debian bookworm main\n");
  host_.pass_checks();
  const std::string finding =
      "lists http://user@REPO.velmora.example:8080/debian, a repository on the same server: "
      "minder.repository_packages would block its packages";

  EXPECT_THAT(failures(run_cycle()),
              ElementsAre(OTHER_LIST + (": " + finding) +
                          "; have it served under another name than repo.velmora.example, or leave "
                          "minder.repository_packages empty"));
  EXPECT_FALSE(host_.services.filesystem->exists(PIN));
  const auto findings = make_check_report(host_.settings(), host_.services).findings;
  ASSERT_EQ(findings.size(), 1U);
  EXPECT_EQ(findings[0].code, "repository.server_shared");
  EXPECT_EQ(findings[0].where, OTHER_LIST);
  EXPECT_EQ(findings[0].what, finding);

  lift();
  EXPECT_THAT(make_check_report(host_.settings(), host_.services).findings, IsEmpty());
}

TEST_F(RepositoryPin, IsNotHinderedByRepositoriesElsewhereOrSwitchedOff) {
  limit();
  host_.write("/etc/apt/sources.list", "deb http://deb.example/debian bookworm main\n");
  host_.write(
      "/etc/apt/sources.list.d/off.sources",
      "Enabled: no\nTypes: deb\nURIs: https://repo.velmora.example/other\nSuites: s\nComponents: main\n");
  host_.write(OTHER_LIST, "deb https://repo.velmora.example/velmora-apt-repo systemd-beta main\n");

  EXPECT_TRUE(run_cycle().succeeded());

  EXPECT_EQ(host_.read(PIN), TEXT);
}

TEST_F(RepositoryPin, NeedsAServerToTellThePackagesBy) {
  limit();
  host_.set("package.apt.repo.url", "file:/srv/repo");
  const auto faults = APT_Family().find_setting_faults(host_.settings());

  ASSERT_EQ(faults.size(), 1U);
  EXPECT_EQ(faults[0].code, "repository.no_server");
  EXPECT_EQ(faults[0].where, "minder.repository_packages");
  EXPECT_THROW(run_cycle(), Refusal);

  lift();
  EXPECT_THAT(APT_Family().find_setting_faults(host_.settings()), IsEmpty());
}

TEST(SiteOf, IsTheNameOfTheServer) {
  EXPECT_EQ(site_of("https://repo.velmora.example/velmora-apt-repo/"), "repo.velmora.example");
  EXPECT_EQ(site_of("http://user:pass@repo.velmora.example:8080"), "repo.velmora.example");
  EXPECT_EQ(site_of("http://[2001:db8::1]:80/repo"), "2001:db8::1");
  EXPECT_EQ(site_of("file:///srv/repo"), "");
  EXPECT_EQ(site_of("file:/srv/repo"), "");
  EXPECT_EQ(site_of("cdrom:[Debian]/"), "");
}

}  // namespace
}  // namespace zant::velmora_host
