#include <zant/velmora_host/settings/address_credentials.hpp>

#include <gtest/gtest.h>

#include <string>

namespace zant::velmora_host {
namespace {

using address_credentials::are_in;
using address_credentials::masked;

class AddressWithCredentials : public ::testing::TestWithParam<const char*> {};

TEST_P(AddressWithCredentials, IsRecognised) {
  EXPECT_TRUE(are_in(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(, AddressWithCredentials,
                         ::testing::Values("https://user:word@repo.test/", "https://user:word@repo.test",
                                           "https://token@repo.test/a", "https://:word@repo.test/",
                                           "https://us@er:wo@rd@repo.test/",
                                           "http://user:word@[2001:db8::1]:80/",
                                           "mirror+https://user:word@repo.test/list",
                                           "https://user:word@repo.test?a", "https://$user:$word@repo.test/",
                                           "https://user:wo/rd@repo.test/", "https://user:12rd/@repo.test/",
                                           "user:word@repo.test/"));

class AddressWithoutCredentials : public ::testing::TestWithParam<const char*> {};

TEST_P(AddressWithoutCredentials, IsRecognised) {
  EXPECT_FALSE(are_in(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(, AddressWithoutCredentials,
                         ::testing::Values("", "https://repo.test/", "https://repo.test:8080/",
                                           "https://repo.test/@team/", "https://repo.test:8080/@team/",
                                           "https://repo.test/?a=b@c", "http://[2001:db8::1]/@team",
                                           "http://[2001:db8::1]:8080/@team", "file:///srv/@team",
                                           "file:/srv/@team", "/srv/a:b@c", "C:\\a@b", "repo.test"));

TEST(MaskedAddress, ShowsNothingBeforeTheHost) {
  EXPECT_EQ(masked("https://user:word@repo.test/a"), "https://***@repo.test/a");
  EXPECT_EQ(masked("https://user:wo/rd@repo.test/a"), "https://***@repo.test/a");
  EXPECT_EQ(masked("https://us@er:wo rd@repo.test/a b"), "https://***@repo.test/a b");
  EXPECT_EQ(masked("package.apt.repo.url https://user:word@repo.test/"),
            "package.apt.repo.url https://***@repo.test/");
  EXPECT_EQ(masked("user:wo/rd@repo.test"), "***@repo.test");
}

TEST(MaskedAddress, IsTheWholeTextWhereNoAddressIs) {
  for (const std::string text :
       {"", "soon", "/srv/a@b", "o=A@B", "@weekly", "https://repo.test/ main", "://", "a:b"}) {
    EXPECT_EQ(masked(text), text);
  }
}

}  // namespace
}  // namespace zant::velmora_host
