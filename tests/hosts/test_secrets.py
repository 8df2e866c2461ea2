"""What only root may read stays so, and a password for the repository is nowhere but where root put it."""

import shlex

import pytest
from disposable_hosts.apt import site as apt
from disposable_hosts.dnf import site as dnf
from disposable_hosts.package_minder import SETTINGS_FILE, UNIT
from disposable_hosts.web_server import NAME

USER, PASSWORD = "velmora", "correct-horse-battery"
BAD_CONFIGURATION = 78
PASSWORD_FILE = "/etc/apt/auth.conf.d/zant-velmora.conf"

OWN_PROXY, OWN_UPGRADES = apt.SERVICE_FILES[2], apt.SERVICE_FILES[1]

CERTIFICATE, KEY, AUTHORITY = (f"/etc/pki/vendor/{name}" for name in ("client.crt", "client.key", "authority.crt"))
SIGNING_KEY = "/etc/pki/rpm-gpg/RPM-GPG-KEY-quorvane"


def _files_with(password, host):
    """Every file of the host that holds the password, but for what the kernel makes up."""
    return host.run(f"grep -rlaF {shlex.quote(password)} /etc /opt /root /run /srv /tmp /usr/share /var", check=False).output.splitlines()


def _assert_no_report_shows(password, site, status=None):
    for command in ("status", "status --json", "check", "check --json", "plan", "plan --json", "settings", "settings --json"):
        result = site.minder.run(command, check=False)
        assert password not in result.output + result.error, str(result)
        assert status is None or result.status == status, str(result)


def test_a_repository_behind_a_password_is_registered_and_upgraded_from(open_site):
    site = open_site(https=True)
    site.server.ask_for_password(USER, PASSWORD)
    refused = site.minder.once(check=False)
    assert (refused.status, site.host.exists(apt.SOURCE_LIST)) == (1, False), "without the password it must not work"
    site.host.write(PASSWORD_FILE, f"machine {NAME} login {USER} password {PASSWORD}\n", mode="0600")

    site.minder.start()
    site.wait_until_in_order()
    site.repository.publish("2.0")
    site.host.run("apt-get -qq update")

    assert "2.0 offered" in site.minder.run("status").output
    _assert_no_report_shows(PASSWORD, site)
    assert PASSWORD not in site.host.output_of("ps -ef") + site.host.output_of(f"systemctl status {UNIT}") + site.minder.log()
    assert _files_with(PASSWORD, site.host) == [PASSWORD_FILE]
    site.host.run("unattended-upgrade")
    assert site.installed_version() == "2.0"


def test_an_address_with_a_password_is_refused_and_not_shown(site):
    address = f"https://{USER}:{PASSWORD}@{NAME}/{apt.REPOSITORY}/"
    before = site.host.snapshot()
    site.minder.configure(site.settings({apt.URL_KEY: address}))

    result = site.minder.once(check=False)

    assert result.status == BAD_CONFIGURATION
    assert f'package.apt.repo.url is "https://***@{NAME}/{apt.REPOSITORY}/"' in result.error
    assert "/etc/apt/auth.conf.d/NAME.conf" in result.error
    assert not site.host.succeeds(f"systemctl start {UNIT}")
    assert PASSWORD not in site.host.run(f"systemctl status {UNIT}", check=False).output + site.minder.log()
    _assert_no_report_shows(PASSWORD, site)
    assert _files_with(PASSWORD, site.host) == [SETTINGS_FILE]
    assert site.host.snapshot().keys() == before.keys()


@pytest.mark.parametrize("key", [dnf.URL_KEY, "package.dnf.repo.baseurl", dnf.KEY_URL_KEY])
def test_an_address_with_a_password_is_refused_on_dnf_hosts(dnf_site, key):
    dnf_site.minder.configure(dnf_site.settings({key: f"https://{USER}:{PASSWORD}@{NAME}/"}))

    result = dnf_site.minder.once(check=False)

    assert result.status == BAD_CONFIGURATION
    assert f'{key} is "https://***@{NAME}/"' in result.error
    assert _files_with(PASSWORD, dnf_site.host) == [SETTINGS_FILE]


def test_a_repository_behind_a_certificate_is_upgraded_from_on_dnf_hosts(open_dnf_site, dnf_signing_key, authority):
    site = open_dnf_site(https=True, settings={dnf.KEY_URL_KEY: f"file://{SIGNING_KEY}"})
    site.server.ask_for_certificate()
    key, certificate = authority.issue("host.velmora.test")
    site.host.write(SIGNING_KEY, dnf_signing_key.public_key(armoured=True))
    site.host.write(KEY, key, mode="0600")
    site.host.write(CERTIFICATE, certificate)
    assert site.minder.once(check=False).status == 1, "without the certificate it must not work"

    site.host.run(f"printf 'sslclientcert=%s\\nsslclientkey=%s\\n' {CERTIFICATE} {KEY} >> /etc/dnf/dnf.conf")
    site.minder.once()
    site.repository.publish("2.0")
    site.ask_the_repository_often()
    site.upgrade_unattended()

    assert site.installed_version() == "2.0"
    secret = key.splitlines()[1]
    assert _files_with(secret, site.host) == [KEY]


def test_backups_keep_mode_and_owner_and_come_back_with_them(site):
    host = site.host
    host.write(OWN_PROXY, f'Acquire::https::Proxy "http://{USER}:{PASSWORD}@proxy.test/";\n', mode="0640")
    host.write(OWN_UPGRADES, 'Unattended-Upgrade::Mail "root";\n', mode="0600")
    host.run(f"chgrp adm {OWN_PROXY} && chown daemon:adm {OWN_UPGRADES}")
    before = host.snapshot()

    site.minder.once()

    installed = host.snapshot()
    assert str(installed[apt.BACKUPS]) == "directory 0700 0:0"
    for path in (OWN_PROXY, OWN_UPGRADES):
        assert installed[f"{apt.BACKUPS}/{path.rpartition('/')[2]}"] == before[path]
        assert str(installed[path]) == "file 0644 0:0"
    site.minder.run("purge")
    assert site.differences_since(before) == []


def test_backups_of_an_earlier_version_are_closed(site):
    site.minder.once()
    site.host.run(f"chmod 0755 {apt.BACKUPS}")

    site.minder.once()

    assert str(site.host.snapshot()[apt.BACKUPS]) == "directory 0700 0:0"


def test_what_is_installed_is_for_everybody_to_read_whatever_the_staging_tree_and_the_mask_say(site):
    site.host.run("chmod -R go= /usr/share/package-minder/staging")

    site.host.run("umask 077 && package-minder once")

    installed = site.host.snapshot()
    files = (apt.KEYRING, apt.SOURCE_LIST, *apt.SERVICE_FILES, apt.CALENDAR_DROP_IN, apt.DELAY_DROP_IN)
    assert {path: str(installed[path]) for path in files} == {path: "file 0644 0:0" for path in files}
