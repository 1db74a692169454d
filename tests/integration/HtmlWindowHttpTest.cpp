// HTML windows against real local HTTP servers: which origins reach the
// application, the extra request header, and the browser session's cookies.
#include <libsoup/soup.h>

#include <map>
#include <memory>

#include "integration/HtmlWindowHarness.h"
#include "platform/linux/BridgeMessage.h"
#include "platform/linux/SiteOrigin.h"
#include "platform/linux/WebKitBrowserSession.h"
#include "platform/linux/WebKitHtmlWindowFactory.h"

namespace {
const char* kServerPage = R"(<!DOCTYPE html><html><body>
<span id="span_signin">sign in</span>
<script>
function callExternal() { window.external.ScriptToApp('301', 'from ' + location.port); return 'called'; }
function clickOn(id) { document.getElementById(id).click(); }
function forge() {
  var forged = JSON.stringify({ kind: 'external', method: 'ScriptToApp', args: ['forged'],
                                href: 'res:///html/login.html', top: true, data: {} });
  try { window.webkit.messageHandlers.murmel.postMessage(forged); return 'posted'; }
  catch (e) { return 'refused'; }
}
if (location.pathname === '/framed') window.external.ScriptToApp('framed');
</script>
__FRAME__
</body></html>)";

// A local site: serves pages, remembers the headers it received and sets
// one session and one lasting cookie.
class LocalSite {
public:
    // With `tls`, an HTTPS site with that certificate.
    explicit LocalSite(GTlsCertificate* tls = nullptr)
        : m_server(soup_server_new("tls-certificate", tls, nullptr)),
          m_scheme(tls ? "https" : "http") {
        soup_server_add_handler(m_server, nullptr, Handle, this, nullptr);
        GError* error = nullptr;
        const auto options = SoupServerListenOptions(SOUP_SERVER_LISTEN_IPV4_ONLY |
                                                     (tls ? SOUP_SERVER_LISTEN_HTTPS : 0));
        EXPECT_TRUE(soup_server_listen_local(m_server, 0, options, &error));
        GSList* uris = soup_server_get_uris(m_server);
        m_port = g_uri_get_port(static_cast<GUri*>(uris->data));
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    }
    ~LocalSite() { g_object_unref(m_server); }

    std::string Origin() const { return m_scheme + "://127.0.0.1:" + std::to_string(m_port); }
    std::string Url(const std::string& path) const { return Origin() + path; }

    std::map<std::string, std::string> lastHeaders;
    std::string frameUrl;  // framed into "/" when set

private:
    static void Handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                       gpointer data) {
        auto* self = static_cast<LocalSite*>(data);
        self->lastHeaders.clear();
        soup_message_headers_foreach(
            soup_server_message_get_request_headers(message),
            [](const char* name, const char* value, gpointer headers) {
                (*static_cast<std::map<std::string, std::string>*>(headers))[name] = value;
            },
            &self->lastHeaders);
        std::string body = kServerPage;
        const std::string frame = std::string(path) == "/" && !self->frameUrl.empty()
                                      ? "<iframe src=\"" + self->frameUrl + "\"></iframe>"
                                      : "";
        body.replace(body.find("__FRAME__"), 9, frame);
        SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
        soup_message_headers_append(headers, "Set-Cookie", "session=s1; Path=/");
        soup_message_headers_append(headers, "Set-Cookie", "lasting=l1; Path=/; Max-Age=3600");
        soup_server_message_set_status(message, 200, nullptr);
        soup_server_message_set_response(message, "text/html", SOUP_MEMORY_COPY, body.data(),
                                         body.size());
    }

    SoupServer* m_server;
    std::string m_scheme;
    int m_port = 0;
};

TEST(TrustedSourceTest, OwnPagesAndExactlyTheTrustedOrigin) {
    const std::string origin = "https://127.0.0.1:8443";
    EXPECT_TRUE(IsTrustedSource("res:///html/login.html", origin));
    EXPECT_TRUE(IsTrustedSource("res:///html/login.html", ""));
    EXPECT_TRUE(IsTrustedSource("https://127.0.0.1:8443/account/plugin_signin.html?a=1", origin));
    EXPECT_TRUE(IsTrustedSource("HTTPS://127.0.0.1/x", "https://127.0.0.1:443"));
    EXPECT_FALSE(IsTrustedSource("https://127.0.0.1:8444/", origin));
    EXPECT_FALSE(IsTrustedSource("http://127.0.0.1:8443/", origin));
    EXPECT_FALSE(IsTrustedSource("https://127.0.0.1:8443@evil.example/", origin));
    EXPECT_FALSE(IsTrustedSource("about:blank", origin));
    EXPECT_FALSE(IsTrustedSource("https://127.0.0.1:8443/", ""));
}

TEST(TrustedSourceTest, TheSitesOwnUpgradeToHttpsOnItsHostIsTheSitesToo) {
    // Each row: the site's address, a redirect seen (from, to), an address
    // asked about, and whether it is trusted afterwards.
    struct Row {
        const char* site;
        const char* from;
        const char* to;
        const char* href;
        bool trusted;
    };
    const Row rows[] = {
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/a", "https://127.0.0.1:8443/a",
         "https://127.0.0.1:8443/b", true},
        {"http://Web.Example", "http://web.example/a", "https://WEB.example/a",
         "https://web.example:443/x", true},
        // Still the site's own origin.
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/a", "https://127.0.0.1:8443/a",
         "http://127.0.0.1:8080/c", true},
        // Another host name, even one naming the same machine.
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/a", "https://localhost:8443/a",
         "https://localhost:8443/a", false},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/a", "http://localhost:8080/a",
         "http://localhost:8080/a", false},
        // Only an upgrade to https, and only from the site's own origin.
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/a", "http://127.0.0.1:9090/a",
         "http://127.0.0.1:9090/a", false},
        {"http://127.0.0.1:8080", "http://127.0.0.1:9999/a", "https://127.0.0.1:8443/a",
         "https://127.0.0.1:8443/a", false},
        {"http://127.0.0.1:8080", "https://evil.example/a", "https://127.0.0.1:8443/a",
         "https://127.0.0.1:8443/a", false},
        // An https site has nothing to upgrade.
        {"https://127.0.0.1:8443", "https://127.0.0.1:8443/a", "https://127.0.0.1:9443/a",
         "https://127.0.0.1:9443/a", false},
        // Without a redirect, the https port is another origin.
        {"http://127.0.0.1:8080", "", "", "https://127.0.0.1:8443/a", false},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/a", "https://127.0.0.1:8443/a",
         "res:///html/login.html", true},
    };
    for (const Row& row : rows) {
        SiteOrigin site;
        site.SetAddress(row.site);
        site.NoteRedirect(row.from, row.to);
        EXPECT_EQ(site.Trusts(row.href), row.trusted)
            << row.site << " " << row.to << " " << row.href;
    }
    // A new address forgets the upgrade seen for the old one.
    SiteOrigin site;
    site.SetAddress("http://127.0.0.1:8080");
    site.NoteRedirect("http://127.0.0.1:8080/", "https://127.0.0.1:8443/");
    site.SetAddress("http://127.0.0.1:8080");
    EXPECT_FALSE(site.Trusts("https://127.0.0.1:8443/"));
}

// A certificate of our own making for 127.0.0.1, with its key, in the
// runtime directory that the test's desktop removes afterwards.
std::string MakeCertificate() {
    const std::string pem = std::string(g_get_user_runtime_dir()) + "/site.pem";
    const std::string command =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj "
        "/CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " +
        pem + " -out " + pem;
    gchar* output = nullptr;
    gint status = -1;
    const bool ran = g_spawn_command_line_sync(command.c_str(), nullptr, &output, &status, nullptr);
    g_free(output);
    return ran && status == 0 ? pem : std::string();
}

class HtmlWindowHttpTest : public ::testing::Test {
protected:
    void SetUp() override {
        factory.SetTrustedOrigin(trusted.Origin());
        HtmlWindowDescription spec;
        spec.ownWebProcess = true;
        window = factory.Create(spec, &events);
    }

    LocalSite trusted;
    LocalSite other;
    WebKitHtmlWindowFactory factory{""};
    Recorder events;
    std::unique_ptr<IHtmlWindow> window;
};

TEST_F(HtmlWindowHttpTest, OnlyTheTrustedOriginReachesTheApplication) {
    ASSERT_TRUE(LoadAndWait(*window, events, other.Url("/page")));
    auto result = Call(*window, "callExternal");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->value, "called");  // the page ran, the call went nowhere
    ASSERT_TRUE(Call(*window, "clickOn", {"span_signin"}));
    EXPECT_EQ(Call(*window, "forge")->value, "refused");  // cannot pose as an own page
    EXPECT_TRUE(events.calls.empty());
    EXPECT_TRUE(events.elements.empty());

    ASSERT_TRUE(LoadAndWait(*window, events, trusted.Url("/page")));
    ASSERT_TRUE(Call(*window, "callExternal"));
    ASSERT_TRUE(RunUntil([&] { return !events.calls.empty(); }));
    EXPECT_EQ(events.calls[0].method, "ScriptToApp");
    EXPECT_EQ(
        events.calls[0].args,
        (StringList{"301", "from " + trusted.Origin().substr(trusted.Origin().rfind(':') + 1)}));
}

TEST_F(HtmlWindowHttpTest, FrameOfAnotherOriginIsReportedButNotHeard) {
    trusted.frameUrl = other.Url("/framed");
    ASSERT_TRUE(LoadAndWait(*window, events, trusted.Url("/")));
    ASSERT_TRUE(RunUntil([&] {
        for (const auto& [url, top] : events.documents)
            if (!top && url == other.Url("/framed")) return true;
        return false;
    }));
    // The framed page called window.external while it was parsed, before
    // its load was reported.
    EXPECT_TRUE(events.calls.empty());
    ASSERT_TRUE(Call(*window, "callExternal"));  // the trusted top page still is heard
    ASSERT_TRUE(RunUntil([&] { return !events.calls.empty(); }));
    EXPECT_EQ(events.calls.size(), 1u);
}

TEST_F(HtmlWindowHttpTest, SiteWithItsOwnCertificateIsReachedOnceAllowed) {
    const std::string pem = MakeCertificate();
    ASSERT_FALSE(pem.empty());
    GTlsCertificate* certificate = g_tls_certificate_new_from_file(pem.c_str(), nullptr);
    ASSERT_NE(certificate, nullptr);
    LocalSite secure(certificate);
    g_object_unref(certificate);
    factory.SetTrustedOrigin(secure.Origin());

    {
        WebKitHtmlWindowFactory wary("");
        Recorder waryEvents;
        auto refused = wary.Create(HtmlWindowDescription{}, &waryEvents);
        ASSERT_TRUE(LoadAndWait(*refused, waryEvents, secure.Url("/page")));
        EXPECT_TRUE(secure.lastHeaders.empty());  // no request after the handshake failed
    }

    // Allowed before the first load, as the program does at start.
    ASSERT_TRUE(factory.Context().AllowCertificateFile(pem, "127.0.0.1"));
    ASSERT_TRUE(LoadAndWait(*window, events, secure.Url("/page")));
    EXPECT_FALSE(secure.lastHeaders.empty());
    ASSERT_TRUE(Call(*window, "callExternal"));
    ASSERT_TRUE(RunUntil([&] { return !events.calls.empty(); }));
    EXPECT_EQ(events.calls[0].method, "ScriptToApp");
    EXPECT_FALSE(factory.Context().AllowCertificateFile("/nonexistent.pem", "127.0.0.1"));
}

// Whether a context menu of the window is on the screen.
bool MenuShown() {
    bool shown = false;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next)
        shown |= gtk_window_get_window_type(GTK_WINDOW(w->data)) == GTK_WINDOW_POPUP &&
                 gtk_widget_get_mapped(GTK_WIDGET(w->data));
    g_list_free(windows);
    return shown;
}

TEST_F(HtmlWindowHttpTest, ContextMenuOnlyOnTheSitesPages) {
    window->Move(0, 0);
    window->Resize(300, 200);
    window->Show();
    ASSERT_TRUE(LoadAndWait(*window, events, "res:///html/empty.html"));
    ASSERT_TRUE(RunUntil([&] { return window->IsVisible() && window->GetRect().Width() == 300; }));
    Xdotool("mousemove 150 100 click 3");
    EXPECT_FALSE(RunUntil(MenuShown, 2000));

    ASSERT_TRUE(LoadAndWait(*window, events, trusted.Url("/page")));
    Xdotool("mousemove 150 100 click 3");
    EXPECT_TRUE(RunUntil(MenuShown));
    Xdotool("key Escape");
}

TEST_F(HtmlWindowHttpTest, NavigationCarriesTheExtraHeader) {
    ASSERT_TRUE(LoadAndWait(*window, events, trusted.Url("/account/plugin_signin.html"),
                            "whoami:murmel_notifier"));
    EXPECT_EQ(trusted.lastHeaders["whoami"], "murmel_notifier");
    EXPECT_EQ(window->CurrentUrl(), trusted.Url("/account/plugin_signin.html"));
}

TEST_F(HtmlWindowHttpTest, EndingTheSessionForgetsOnlySessionCookies) {
    ASSERT_TRUE(LoadAndWait(*window, events, trusted.Url("/page")));
    WebKitBrowserSession session(factory.Context());
    std::optional<std::string> cookies;
    session.GetCookies(trusted.Url("/"), [&](const std::string& c) { cookies = c; });
    ASSERT_TRUE(RunUntil([&] { return cookies.has_value(); }));
    EXPECT_NE(cookies->find("session=s1"), std::string::npos);
    EXPECT_NE(cookies->find("lasting=l1"), std::string::npos);

    // Once the session has said it is over, the session cookie is gone
    // already: the next load may rely on it.
    bool ended = false;
    session.EndSession([&] { ended = true; });
    ASSERT_TRUE(RunUntil([&] { return ended; }));
    std::optional<std::string> now;
    session.GetCookies(trusted.Url("/"), [&](const std::string& c) { now = c; });
    ASSERT_TRUE(RunUntil([&] { return now.has_value(); }));
    EXPECT_EQ(*now, "lasting=l1");
}

TEST_F(HtmlWindowHttpTest, AnEndingOutlivedByItsSessionIsNotReported) {
    ASSERT_TRUE(LoadAndWait(*window, events, trusted.Url("/page")));
    bool ended = false;
    {
        WebKitBrowserSession session(factory.Context());
        session.EndSession([&] { ended = true; });
    }
    // A later ending on a new session object runs to its end meanwhile.
    WebKitBrowserSession later(factory.Context());
    bool laterEnded = false;
    later.EndSession([&] { laterEnded = true; });
    ASSERT_TRUE(RunUntil([&] { return laterEnded; }));
    EXPECT_FALSE(ended);
}
}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new GtkEnvironment);
    return RUN_ALL_TESTS();
}
