#include <zant/velmora_host/settings/setting_table.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace zant::velmora_host {
namespace {

using ::testing::HasSubstr;
using Key_And_Value = std::pair<const char*, const char*>;

std::string fault_of(const std::string& key, const std::string& value) {
  const Setting* setting = setting_table().find(key);
  return setting == nullptr ? "no such key" : setting->rule.find_fault(value);
}

class RightSetting : public ::testing::TestWithParam<Key_And_Value> {};

TEST_P(RightSetting, IsAccepted) {
  EXPECT_EQ(fault_of(GetParam().first, GetParam().second), "") << GetParam().second;
}

INSTANTIATE_TEST_SUITE_P(
    , RightSetting,
    ::testing::Values(
        Key_And_Value{"minder.interval", "1"}, Key_And_Value{"minder.interval", "3600"},
        Key_And_Value{"minder.automatic_upgrades", "false"},
        Key_And_Value{"minder.automatic_upgrades", "yes"},
        Key_And_Value{"minder.staging_directory", "/opt/some where/staging"},
        Key_And_Value{"minder.state_directory", "/var/lib/package-minder"},
        Key_And_Value{"minder.base_directory", "/srv/data"}, Key_And_Value{"minder.command_time_limit", "1"},
        Key_And_Value{"minder.command_time_limit", "86400"}, Key_And_Value{"minder.command_kill_delay", "1"},
        Key_And_Value{"minder.command_kill_delay", "600"},
        Key_And_Value{"minder.metrics_file", "/var/lib/node exporter/x.prom"},
        Key_And_Value{"minder.log.level", "trace"}, Key_And_Value{"minder.log.format", "journal"},
        Key_And_Value{"package.apt.repo.url", "https://repo.velmora.example/velmora-apt-repo/"},
        Key_And_Value{"package.apt.repo.url", "http://repo.velmora.example:8080/a/b//"},
        Key_And_Value{"package.apt.repo.url", "https://repo.velmora.example:8080/@team/repo"},
        Key_And_Value{"package.apt.repo.url", "http://[2001:db8::1]:8080/@team"},
        Key_And_Value{"package.apt.repo.url", "http://[2001:db8::1]/repo"},
        Key_And_Value{"package.apt.repo.url", "file:/srv/repo"},
        Key_And_Value{"package.apt.repo.url", "file:///srv/repo"},
        Key_And_Value{"package.apt.repo.url", "mirror+file:/etc/apt/mirrors.txt"},
        Key_And_Value{"package.apt.repo.url", "https://repo.velmora.example/$(ARCH)/"},
        Key_And_Value{"package.apt.repo.channel", "systemd-production"},
        Key_And_Value{"package.apt.repo.channel", "stable/updates"},
        Key_And_Value{"package.apt.repo.origins_pattern", ";o=A;;"},
        Key_And_Value{"package.apt.repo.origins_pattern", "o=\\,"},
        Key_And_Value{"package.apt.repo.origins_pattern", "o=*"},
        Key_And_Value{"package.apt.repo.origins_pattern", "o=Quorvane Velmora Core VMS Repo"},
        Key_And_Value{"package.apt.repo.origins_pattern", " o=A ;origin=B,label=C, a=D,suite=E,archive=F;"},
        Key_And_Value{"package.apt.repo.origins_pattern",
                      "c=A;component=B;n=${distro_codename};codename=C;site=d.example;l=E"},
        Key_And_Value{"package.apt.repo.origins_pattern", "o=Acme\\, Inc.,n=stable"},
        Key_And_Value{"package.apt.repo.bandwidth_limit", "0"},
        Key_And_Value{"package.apt.repo.bandwidth_limit", "2147483647"},
        Key_And_Value{"package.apt.upgrade_timer.on_calendar", ""},
        Key_And_Value{"package.apt.upgrade_timer.on_calendar", "Mon..Fri *-*-* 03:00:00 Europe/Berlin"},
        Key_And_Value{"package.apt.upgrade_timer.on_calendar", "*:*:0/5"},
        Key_And_Value{"package.apt.upgrade_timer.randomized_delay", "1h 30min"},
        Key_And_Value{"package.apt.upgrade_timer.randomized_delay", "0"},
        Key_And_Value{"package.dnf.repo.url", "https://repo.velmora.example/velmora-yum-repo/repos"},
        Key_And_Value{"package.dnf.repo.baseurl", "http://repo.velmora.example/$releasever/$basearch/"},
        Key_And_Value{"package.dnf.repo.baseurl", "file:///srv/repo"},
        Key_And_Value{"package.dnf.repo.channel", "beta"},
        Key_And_Value{"package.dnf.repo.gpg_key", "https://repo.velmora.example/~key/quorvane-yum-repo.gpg"},
        Key_And_Value{"package.dnf.repo.gpg_key", "file:///etc/pki/rpm-gpg/RPM-GPG-KEY"},
        Key_And_Value{"minder.repository_packages", "zant-velmora"},
        Key_And_Value{"minder.repository_packages", "  velmora-codec_2.x++\tzant-velmora* "},
        Key_And_Value{"minder.repository_packages", "z?nt-[u-w]elm[xo]*a"},
        Key_And_Value{"minder.repository_packages", "zant-velmora*[a-z0-9-]* *-velmora"},
        Key_And_Value{"package.dnf.repo.throttle", "500k"}, Key_And_Value{"package.dnf.repo.throttle", "0"},
        Key_And_Value{"package.dnf.repo.throttle", "1.5M"},
        Key_And_Value{"package.dnf.upgrade_timer.on_calendar", "daily"},
        Key_And_Value{"package.dnf.upgrade_timer.randomized_delay", "15min"},
        Key_And_Value{"package.choco.repo.source_location", "https://beta.choco.velmora.example/"},
        Key_And_Value{"package.choco.repo.channel", "beta"},
        Key_And_Value{"package.choco.upgrade_scheduler.options", "/ST 01:00 /SC WEEKLY /D SUN"}));

class BadSetting : public ::testing::TestWithParam<Key_And_Value> {};

TEST_P(BadSetting, IsRefusedWithWhatWouldBeRight) {
  const std::string fault = fault_of(GetParam().first, GetParam().second);

  EXPECT_THAT(fault, HasSubstr("must")) << GetParam().second;
}

INSTANTIATE_TEST_SUITE_P(
    , BadSetting,
    ::testing::Values(
        Key_And_Value{"minder.interval", "0"}, Key_And_Value{"minder.interval", "3601"},
        Key_And_Value{"minder.interval", ""}, Key_And_Value{"minder.interval", " 60"},
        Key_And_Value{"minder.interval", "60s"}, Key_And_Value{"minder.interval", "0x10"},
        Key_And_Value{"minder.interval", "99999999999"},
        Key_And_Value{"minder.automatic_upgrades", "perhaps"},
        Key_And_Value{"minder.purge_on_removal", "never"},
        Key_And_Value{"minder.staging_directory", "staging"}, Key_And_Value{"minder.staging_directory", ""},
        Key_And_Value{"minder.state_directory", "/var/\nlib"},
        Key_And_Value{"minder.staging_directory", "/srv/\x7f"},
        Key_And_Value{"minder.base_directory", "data"}, Key_And_Value{"minder.interval", "-1"},
        Key_And_Value{"minder.interval", "+60"}, Key_And_Value{"minder.automatic_upgrades", ""},
        Key_And_Value{"minder.automatic_upgrades", "True"}, Key_And_Value{"minder.command_time_limit", "0"},
        Key_And_Value{"minder.command_time_limit", "86401"}, Key_And_Value{"minder.command_kill_delay", "0"},
        Key_And_Value{"minder.command_kill_delay", "601"}, Key_And_Value{"minder.metrics_file", "x.prom"},
        Key_And_Value{"minder.metrics_file", "/x.txt"}, Key_And_Value{"minder.metrics_file", "/x\n.prom"},
        Key_And_Value{"minder.metrics_file", ""}, Key_And_Value{"minder.log.level", ""},
        Key_And_Value{"minder.log.level", "info "}, Key_And_Value{"minder.log.level", "Info"},
        Key_And_Value{"minder.log.format", "json"}, Key_And_Value{"package.apt.repo.url", ""},
        Key_And_Value{"package.apt.repo.url", "repo.velmora.example"},
        Key_And_Value{"package.apt.repo.url", "https://"},
        Key_And_Value{"package.apt.repo.url", "https:///path"},
        Key_And_Value{"package.apt.repo.url", "https://repo.velmora.example/ main"},
        Key_And_Value{"package.apt.repo.url", "https://repo.velmora.example/ "},
        Key_And_Value{"package.apt.repo.url", "https://repo.velmora.example/\ndeb http://evil.example/ x y"},
        Key_And_Value{"package.apt.repo.url", "https://repo.velmora.example/\"x"},
        Key_And_Value{"package.apt.repo.url", "https://repo.velmora.example/#x"},
        Key_And_Value{"package.apt.repo.channel", ""}, Key_And_Value{"package.apt.repo.channel", "a b"},
        Key_And_Value{"package.apt.repo.channel", "[trusted=yes]"},
        Key_And_Value{"package.apt.repo.origins_pattern", ""},
        Key_And_Value{"package.apt.repo.origins_pattern", ";;"},
        Key_And_Value{"package.apt.repo.origins_pattern", " "},
        Key_And_Value{"package.apt.repo.origins_pattern", "o="},
        Key_And_Value{"package.apt.repo.origins_pattern", "o= "},
        Key_And_Value{"package.apt.repo.origins_pattern", "o=A,l="},
        Key_And_Value{"package.apt.repo.origins_pattern", "o=A\\,l=B"},
        Key_And_Value{"package.apt.repo.origins_pattern", "Quorvane"},
        Key_And_Value{"package.apt.repo.origins_pattern", "o=A=B"},
        Key_And_Value{"package.apt.repo.origins_pattern", "o=A,B"},
        Key_And_Value{"package.apt.repo.origins_pattern", "o=A,,l=B"},
        Key_And_Value{"package.apt.repo.origins_pattern", "vendor=A"},
        Key_And_Value{"package.apt.repo.origins_pattern", "=A"},
        Key_And_Value{"package.apt.repo.origins_pattern", "o=A; ;o=B"},
        Key_And_Value{"package.apt.repo.origins_pattern", "o=A\";};Unattended-Upgrade::Mail \"x"},
        Key_And_Value{"package.apt.repo.origins_pattern", "o=A\nB"},
        Key_And_Value{"package.apt.repo.origins_pattern", "o=A\\"},
        Key_And_Value{"package.apt.repo.bandwidth_limit", "fast"},
        Key_And_Value{"package.apt.repo.bandwidth_limit", "-1"},
        Key_And_Value{"package.apt.repo.bandwidth_limit", "2147483648"},
        Key_And_Value{"package.apt.upgrade_timer.on_calendar", "daily\nOnBootSec=1"},
        Key_And_Value{"package.apt.upgrade_timer.on_calendar", "daily\\"},
        Key_And_Value{"package.apt.upgrade_timer.randomized_delay", "1h\n"},
        Key_And_Value{"package.dnf.repo.url", "copy:/srv"}, Key_And_Value{"package.dnf.repo.baseurl", ""},
        Key_And_Value{"package.dnf.repo.baseurl", "https://repo.velmora.example/x "},
        Key_And_Value{"package.dnf.repo.channel", "a b"},
        Key_And_Value{"package.dnf.repo.gpg_key", "https://repo.velmora.example/key;reboot"},
        Key_And_Value{"package.dnf.repo.gpg_key", "https://repo.velmora.example/$(reboot)"},
        Key_And_Value{"package.dnf.repo.gpg_key", "https://repo.velmora.example/`reboot`"},
        Key_And_Value{"package.dnf.repo.gpg_key", "https://repo.velmora.example/key&"},
        Key_And_Value{"package.dnf.repo.gpg_key", "https://repo.velmora.example/key*"},
        Key_And_Value{"package.dnf.repo.gpg_key", "https://repo.velmora.example/'key'"},
        Key_And_Value{"package.dnf.repo.gpg_key", "https://repo.velmora.example/a b"},
        Key_And_Value{"package.dnf.repo.gpg_key", "https://repo.velmora.example/>x"},
        Key_And_Value{"package.dnf.repo.gpg_key", "--all"},
        Key_And_Value{"package.dnf.repo.throttle", "slow"}, Key_And_Value{"package.dnf.repo.throttle", ""},
        Key_And_Value{"package.choco.repo.source_location", "https://x.test/?a=1&b=2"},
        Key_And_Value{"package.choco.repo.source_location", "%TEMP%"},
        Key_And_Value{"package.choco.repo.source_location", "a^b"},
        Key_And_Value{"package.choco.repo.source_location", "a<b"},
        Key_And_Value{"package.choco.repo.source_location", "a>b"},
        Key_And_Value{"package.choco.upgrade_scheduler.options", "/SC DAILY | more"},
        Key_And_Value{"package.choco.upgrade_scheduler.options", "/ST\n01:00"}));

TEST(SettingRules, SayWhatWouldBeRight) {
  EXPECT_EQ(fault_of("minder.interval", "0"), "must be a whole number of seconds from 1 to 3600");
  EXPECT_EQ(fault_of("package.apt.repo.bandwidth_limit", "x"),
            "must be a whole number of kB/s from 0 to 2147483647");
  EXPECT_EQ(fault_of("minder.purge_on_removal", "x"), "must be one of true, false, yes, no, on, off");
  EXPECT_EQ(fault_of("minder.log.level", "x"),
            "must be one of trace, debug, info, notice, warning, error, fatal");
  EXPECT_EQ(fault_of("minder.log.format", "x"), "must be one of auto, terminal, journal");
  EXPECT_EQ(fault_of("minder.state_directory", "x"), "must be the absolute path of a directory");
  EXPECT_EQ(fault_of("minder.metrics_file", "x"),
            "must be the absolute path of a file whose name ends in .prom, or empty");
  EXPECT_EQ(fault_of("package.apt.repo.url", "x"),
            "must be an address such as https://repo.example/path, without blanks or quotes");
  EXPECT_EQ(fault_of("package.apt.repo.channel", " "), "must be a name of letters, digits and . _ - + ~ /");
  EXPECT_EQ(fault_of("package.apt.upgrade_timer.on_calendar", "$"),
            "must be a systemd calendar expression on one line, such as Mon..Fri 03:00");
  EXPECT_EQ(fault_of("package.apt.upgrade_timer.randomized_delay", "$"),
            "must be a systemd time span on one line, such as 30min");
  EXPECT_EQ(fault_of("package.dnf.repo.baseurl", "x"),
            "must be an address such as https://repo.example/path, without blanks or quotes");
  EXPECT_EQ(fault_of("package.dnf.repo.channel", " "), "must be a name of letters, digits and . _ - + ~ / $");
  EXPECT_EQ(
      fault_of("package.dnf.repo.gpg_key", "x"),
      "must be an http, https, ftp or file address without blanks, quotes or anything that a shell would "
      "interpret");
  EXPECT_EQ(fault_of("package.dnf.repo.throttle", "x"), "must be a speed such as 500k, or a percentage");
  EXPECT_EQ(fault_of("package.choco.upgrade_scheduler.options", "|"),
            "must be one line of text without & | < > ^ and %, which cmd.exe would interpret");
}

TEST(SettingRules, SayWhichPackagePatternIsWrong) {
  constexpr const char* KEY = "minder.repository_packages";
  const auto wrong = [](const std::string& pattern) {
    return "the pattern \"" + pattern +
           "\" must consist of letters, digits and + . _ - and the wildcards * ? [...]";
  };

  for (const char* pattern :
       {"a,b", "{0}", "/a/",  "!a",   "$a",  "a=b", "a:amd64", "\"a\"", "[",  "a[",      "[]",
        "a]",  "[a",  "[!a]", "[^a]", "[*]", "-a",  ".a",      "+a",    "_a", "\xc3\xa9"}) {
    EXPECT_EQ(fault_of(KEY, std::string("zant-velmora ") + pattern), wrong(pattern));
  }
  EXPECT_EQ(fault_of(KEY, "zant-velmora\n# x"), wrong("#"));
  EXPECT_EQ(fault_of(KEY, "zant-velmora *"),
            "must not hold the pattern *, which allows every package: leave the setting empty for that");
  for (const char* patterns : {" ", "zant", "zant-velmora-*", "*velmora-", "zant-velmor?a",
                               "zant-velmor[b-z]", "ZANT-VELMORA", "zant-velmor", "zant-velmora?"}) {
    EXPECT_EQ(fault_of(KEY, patterns), "must allow zant-velmora itself, for example zant-velmora*")
        << patterns;
  }
}

TEST(SettingRules, JudgeALongPatternAtOnce) {
  std::string stars;
  for (int count = 0; count < 100000; ++count) {
    stars += "*?a";
  }

  EXPECT_NE(fault_of("minder.repository_packages", stars), "");
}

TEST(SettingRules, SayWhereCredentialsBelong) {
  constexpr const char* ON_DNF_HOSTS =
      "must not hold a user name or password, which every user of the host could read: let the server ask "
      "for a "
      "certificate instead, and name it and its key with sslclientcert and sslclientkey in /etc/dnf/dnf.conf";

  EXPECT_EQ(fault_of("package.apt.repo.url", "https://user:word@repo.velmora.example/"),
            "must not hold a user name or password, which every user of the host could read: write \"machine "
            "HOST login USER password PASSWORD\" into a file of mode 0600, /etc/apt/auth.conf.d/NAME.conf");
  EXPECT_EQ(fault_of("package.dnf.repo.url", "https://user:word@repo.velmora.example/"), ON_DNF_HOSTS);
  EXPECT_EQ(fault_of("package.dnf.repo.baseurl", "https://user:word@repo.velmora.example/"), ON_DNF_HOSTS);
  EXPECT_EQ(fault_of("package.dnf.repo.gpg_key", "https://user:word@repo.velmora.example/key"),
            "must not hold a user name or password, which every user of the host could read: copy the key to "
            "the host, and name it with a file:// address");
  EXPECT_EQ(fault_of("package.choco.repo.source_location", "https://user:word@repo.velmora.example/"),
            "must not hold a user name or password, which other users could read: add the source of this "
            "location yourself, with the options --user and --password of \"choco source add\"");
}

TEST(SettingRules, SayWhichOriginIsWrong) {
  constexpr const char* KEY = "package.apt.repo.origins_pattern";

  EXPECT_EQ(
      fault_of(KEY, "o=A;l=B,vendor=C"),
      "in the entry \"l=B,vendor=C\", \"vendor=C\" must be NAME=VALUE with a value and one of the names "
      "o, origin, l, label, a, suite, archive, c, component, site, n, codename");
  EXPECT_EQ(fault_of(KEY, "l=B\\, Inc.,o="),
            "in the entry \"l=B\\, Inc.,o=\", \"o=\" must be NAME=VALUE with a value and one of the names "
            "o, origin, l, label, a, suite, archive, c, component, site, n, codename");
  EXPECT_EQ(fault_of(KEY, ";"), "must name at least one origin, such as o=NAME");
  EXPECT_EQ(fault_of(KEY, "o=A; "), "must not contain an entry of blanks");
  EXPECT_EQ(fault_of(KEY, "o=A\""),
            "the entry \"o=A\"\" must not contain quotes, backslashes or control characters");
}

}  // namespace
}  // namespace zant::velmora_host
