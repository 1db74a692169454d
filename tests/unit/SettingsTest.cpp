#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "config/Settings.h"
#include "fakes/FakeDesktop.h"
#include "fakes/FakeKeyValueStore.h"
#include "fakes/FakeProfileFile.h"

namespace {

const std::string kIni = "/opt/murmel/config.ini";

class LoadSettingsTest : public ::testing::Test {
protected:
    AppSettingsRecord Load() {
        AppSettingsRecord settings;
        LoadSettings(store, profile, module, settings);
        return settings;
    }

    FakeKeyValueStore store;
    FakeProfileFile profile;
    FakeModulePath module;
};

TEST_F(LoadSettingsTest, FirstRunWithoutConfigFileStoresDefaultsAndEmptyValues) {
    const AppSettingsRecord s = Load();

    EXPECT_EQ(s.configPath, kIni);
    EXPECT_EQ(s.language, "en");
    EXPECT_TRUE(s.alertSound);
    EXPECT_EQ(s.soundIndex, "0");
    EXPECT_TRUE(s.messagePreview);
    EXPECT_FALSE(s.rememberEmail);
    EXPECT_EQ(s.savedEmail, "");
    EXPECT_EQ(s.webClientBaseUrl, MURMEL_WEB_URL);
    EXPECT_EQ(s.pushHost, MURMEL_PUSH_HOST);
    EXPECT_EQ(s.pushPort, 5223);

    const std::map<std::string, std::string> expected = {
        {"language", "en"}, {"alert", ""},         {"sound", ""},
        {"preview", ""},    {"web_url", ""},       {"prov_ip", ""},
        {"prov_port", ""},  {"re_email", "FALSE"}, {"email", ""}};
    EXPECT_EQ(store.values, expected);
    // All in one store: each store rewrites and syncs the file.
    EXPECT_EQ(store.stores, 1);
}

TEST_F(LoadSettingsTest, ConfigFileSeedsTheStoreOnlyOnce) {
    profile.files[kIni] =
        "[common]\nLanguage = ko\n[SOUND]\nalert=FALSE\nsound=3\n[Preview]\npreview=False\n"
        "[ETC]\nweb_url=https://Web.Example.test\nprov_ip=push.example.test\nprov_port=7000\n"
        "re_email=true\nemail=me@example.test\n";
    AppSettingsRecord s = Load();
    EXPECT_EQ(s.language, "ko");
    EXPECT_FALSE(s.alertSound);
    EXPECT_EQ(s.soundIndex, "3");
    EXPECT_FALSE(s.messagePreview);
    EXPECT_EQ(s.webClientBaseUrl, "https://web.example.test");
    EXPECT_EQ(s.pushHost, "push.example.test");
    EXPECT_EQ(s.pushPort, 7000);
    EXPECT_TRUE(s.rememberEmail);
    EXPECT_EQ(s.savedEmail, "me@example.test");
    EXPECT_EQ(store.values["web_url"], "https://Web.Example.test");  // stored as read

    profile.files[kIni] = "[SOUND]\nalert=true\nsound=1\n[ETC]\nemail=other@example.test\n";
    const int readsBefore = profile.reads;
    s = Load();
    EXPECT_EQ(profile.reads, readsBefore);
    EXPECT_FALSE(s.alertSound);
    EXPECT_EQ(s.soundIndex, "3");
    EXPECT_EQ(s.savedEmail, "me@example.test");
}

TEST_F(LoadSettingsTest, DefaultsForEmptyValuesAreNotWrittenBackExceptLanguageAndRemember) {
    store.values = {{"language", ""}, {"alert", ""},    {"sound", ""},
                    {"preview", ""},  {"re_email", ""}, {"web_url", ""}};
    Load();
    EXPECT_EQ(store.values["language"], "en");
    EXPECT_EQ(store.values["re_email"], "FALSE");
    EXPECT_EQ(store.values["alert"], "");
    EXPECT_EQ(store.values["sound"], "");
    EXPECT_EQ(store.values["preview"], "");
    EXPECT_EQ(store.values["web_url"], "");
}

TEST_F(LoadSettingsTest, BooleansAreTrueOnlyForTheWordTrueInAnyCase) {
    const std::pair<const char*, bool> cases[] = {
        {"TrUe", true},   {"TRUE", true},   {"true", true},   {"1", false},    {"yes", false},
        {" true", false}, {"true ", false}, {"truee", false}, {"false", false}};
    for (const auto& [text, expected] : cases) {
        store.values = {{"re_email", text}, {"alert", text}, {"preview", text}};
        const AppSettingsRecord s = Load();
        EXPECT_EQ(s.rememberEmail, expected) << text;
        // Empty means on for these two; every non-empty text follows the rule.
        EXPECT_EQ(s.alertSound, expected) << text;
        EXPECT_EQ(s.messagePreview, expected) << text;
    }
}

TEST_F(LoadSettingsTest, RememberOffErasesTheStoredEmail) {
    store.values = {{"re_email", "FALSE"}, {"email", "me@example.test"}};
    profile.files[kIni] = "[ETC]\nemail=seed@example.test\n";
    const AppSettingsRecord s = Load();
    EXPECT_EQ(s.savedEmail, "");
    EXPECT_EQ(store.values["email"], "");
}

TEST_F(LoadSettingsTest, RememberOnKeepsTheStoredEmail) {
    store.values = {{"re_email", "TRUE"}, {"email", "me@example.test"}};
    const AppSettingsRecord s = Load();
    EXPECT_EQ(s.savedEmail, "me@example.test");
    EXPECT_EQ(store.values["email"], "me@example.test");
}

TEST_F(LoadSettingsTest, WebUrlForms) {
    const std::pair<const char*, std::string> cases[] = {
        // Scheme and host lower-cased; the path, query and fragment as written.
        {"Web.Example.TEST/Plugin/", "http://web.example.test/Plugin/"},
        {"HTTPS://Web.Example.Test", "https://web.example.test"},
        {"https://Web.Example:8443/A?Key=V#Top", "https://web.example:8443/A?Key=V#Top"},
        {"Web.Example?Q=A", "http://web.example?Q=A"},
        {"http://Kim:Secret@Web.Example/P", "http://Kim:Secret@web.example/P"},
        // Without a scheme, whatever the host is called or holds.
        {"myhttphost.example", "http://myhttphost.example"},
        {"httpbin.example/x", "http://httpbin.example/x"},
        {"Localhost:8080", "http://localhost:8080"},
        {"127.0.0.1:9/http", "http://127.0.0.1:9/http"},
        {"[::1]:8080", "http://[::1]:8080"},
        // Values users already have keep working as they did.
        {"http://127.0.0.1:9/", "http://127.0.0.1:9/"},
        {"https://web.example.test", "https://web.example.test"},
        {"", MURMEL_WEB_URL},
    };
    for (const auto& [value, expected] : cases) {
        store.values = {{"web_url", value}};
        EXPECT_EQ(Load().webClientBaseUrl, expected) << value;
    }
}

TEST_F(LoadSettingsTest, PushPortTakesTheLeadingDigits) {
    const std::pair<const char*, int> cases[] = {
        {"12ab", 12}, {"abc", 0}, {"", 5223}, {" 42", 42}, {"99999999999", INT_MAX}, {"-7x", -7}};
    for (const auto& [value, expected] : cases) {
        store.values = {{"prov_port", value}};
        EXPECT_EQ(Load().pushPort, expected) << value;
    }
}

TEST_F(LoadSettingsTest, OverlongOrUnreadableStoredValuesAreReseeded) {
    profile.files[kIni] = "[SOUND]\nsound=2\n[ETC]\nprov_ip=seed.example.test\n";
    store.values = {{"sound", std::string(1023, '7')},
                    {"prov_ip", "kept"},
                    {"web_url", "h" + std::string(1021, 'x')}};
    store.unreadable = {"prov_ip"};
    const AppSettingsRecord s = Load();
    EXPECT_EQ(s.soundIndex, "2");
    EXPECT_EQ(store.values["sound"], "2");
    EXPECT_EQ(s.pushHost, "seed.example.test");
    // 1022 characters is still a value; here of multi-byte characters.
    store.values["sound"] = std::string(511, '1') + std::string(511 * 2, '\xC3');
    for (std::size_t i = 511; i < store.values["sound"].size(); i += 2) {
        store.values["sound"][i + 1] = '\xA9';
    }
    EXPECT_EQ(Load().soundIndex, store.values["sound"]);
}

TEST_F(LoadSettingsTest, FailingStoreStillYieldsTheConfigFileValues) {
    profile.files[kIni] = "[ETC]\nre_email=true\nemail=me@example.test\nprov_port=12ab\n";
    store.failWrites = true;
    const AppSettingsRecord s = Load();
    EXPECT_TRUE(s.rememberEmail);
    EXPECT_EQ(s.savedEmail, "me@example.test");
    EXPECT_EQ(s.pushPort, 12);
    EXPECT_TRUE(store.values.empty());
}

TEST(ModuleDirectory, CutsAtTheLastSeparator) {
    FakeModulePath module;
    EXPECT_EQ(ModuleDirectory(module), "/opt/murmel");
}

TEST(SettingsAccess, WriteIgnoresTheSectionAndReadPrefersTheStore) {
    FakeKeyValueStore store;
    FakeProfileFile profile;
    profile.files["/x/config.ini"] = "[SOUND]\nalert=false\n";
    SettingsAccess access(store, profile, "/x/config.ini");
    access.WriteSetting("OTHER", "alert", "true");
    EXPECT_EQ(store.values.at("alert"), "true");
    EXPECT_EQ(access.ReadSetting("SOUND", "alert"), "true");
    EXPECT_EQ(profile.reads, 0);
}

TEST(SettingsAccess, HeldWritesAreReadBackAndStoredTogetherAtTheCommit) {
    FakeKeyValueStore store;
    FakeProfileFile profile;
    profile.files["/x/config.ini"] = "[SOUND]\nsound=2\n";
    SettingsAccess access(store, profile, "/x/config.ini");
    access.HoldWrites();
    EXPECT_EQ(access.ReadSetting("SOUND", "sound"), "2");
    access.WriteSetting("SOUND", "sound", "3");
    access.WriteSetting("ETC", "email", "me@example.test");
    EXPECT_EQ(access.ReadSetting("SOUND", "sound"), "3");
    EXPECT_EQ(store.stores, 0);

    EXPECT_TRUE(access.Commit());
    EXPECT_EQ(store.stores, 1);
    EXPECT_EQ(store.values,
              (std::map<std::string, std::string>{{"sound", "3"}, {"email", "me@example.test"}}));
    access.WriteSetting("ETC", "email", "");  // no longer held
    EXPECT_EQ(store.stores, 2);
}

TEST(ProcessWideSettings, ReadAndWriteGoThroughTheStoreInUse) {
    FakeKeyValueStore store;
    FakeProfileFile profile;
    const std::string savedPath = AppSettings.configPath;
    AppSettings.configPath = "/x/config.ini";
    profile.files["/x/config.ini"] = "[PREVIEW]\npreview=false\n";

    WriteSetting("ETC", "email", "lost@example.test");  // no store yet: dropped
    UseSettingsStore(&store, &profile);
    EXPECT_EQ(ReadSetting("PREVIEW", "preview"), "false");
    WriteSetting("ETC", "email", "me@example.test");
    UseSettingsStore(nullptr, nullptr);
    EXPECT_EQ(ReadSetting("ETC", "email"), "");

    const std::map<std::string, std::string> expected = {{"preview", "false"},
                                                         {"email", "me@example.test"}};
    EXPECT_EQ(store.values, expected);
    AppSettings.configPath = savedPath;
}

}  // namespace

TEST(FindConfigIni, BesideTheExecutableFirstThenTheSystemConfigDirectories) {
    const struct {
        const char* name;
        std::string configDirs;
        std::set<std::string> existing;
        std::string expected;
    } cases[] = {
        {"beside wins",
         "/etc/xdg",
         {"/opt/m/config.ini", "/etc/xdg/murmel-alarm/config.ini"},
         "/opt/m/config.ini"},
        {"default list",
         "",
         {"/etc/xdg/murmel-alarm/config.ini"},
         "/etc/xdg/murmel-alarm/config.ini"},
        {"first listed that has one",
         "/a:/b/:/c",
         {"/b/murmel-alarm/config.ini", "/c/murmel-alarm/config.ini"},
         "/b/murmel-alarm/config.ini"},
        {"relative and empty entries skipped",
         "etc::./x:/d",
         {"etc/murmel-alarm/config.ini", "./x/murmel-alarm/config.ini",
          "/d/murmel-alarm/config.ini"},
         "/d/murmel-alarm/config.ini"},
        {"a set list replaces the default",
         "/a",
         {"/etc/xdg/murmel-alarm/config.ini"},
         "/opt/m/config.ini"},
        {"root directory", "/", {"/murmel-alarm/config.ini"}, "/murmel-alarm/config.ini"},
        {"none anywhere", "/a:/b", {}, "/opt/m/config.ini"},
    };
    for (const auto& c : cases) {
        const std::string found =
            FindConfigIni("/opt/m", c.configDirs,
                          [&](const std::string& path) { return c.existing.count(path) > 0; });
        EXPECT_EQ(found, c.expected) << c.name;
    }
}

TEST_F(LoadSettingsTest, ASystemConfigIniSeedsWhenNoneIsBesideTheExecutable) {
    profile.configDirs = "/etc/xdg";
    profile.files["/etc/xdg/murmel-alarm/config.ini"] = "[ETC]\nweb_url=https://Site.Example\n";
    const AppSettingsRecord s = Load();
    EXPECT_EQ(s.configPath, "/etc/xdg/murmel-alarm/config.ini");
    EXPECT_EQ(s.webClientBaseUrl, "https://site.example");
    EXPECT_EQ(store.values["web_url"], "https://Site.Example");
}
