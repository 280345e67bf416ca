// The fixture program of the desktop test harness: a status item (the application's own, which prints its
// log lines) whose menu opens a popup window or quits, a "Sign In" button that stores a secret in the login
// keyring, reads it back and tells the outcome in an alert, and an "Open Address" button that hands the
// address of --address to xdg-open and shows its exit status. With --hang-on-open the menu's "Open" blocks
// the main loop for good, so that the harness's handling of a program that stops answering can be tested. The
// harness proves itself on it before the application's own windows exist.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <libsecret/secret.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "platform/tray/StatusItem.h"

namespace {

constexpr char kSecretValue[] = "fixture-secret";

struct Fixture {
    std::string address;          // handed to xdg-open; empty: the button does nothing
    bool hangOnOpen = false;      // the menu's "Open" never returns
    GtkWidget* window = nullptr;  // the popup, owned by GTK
    GtkWidget* status = nullptr;  // the popup's status label, owned by the window
};

const SecretSchema* fixtureSchema() {
    // Value-initialised: the schema's reserved members are left zero, as libsecret asks.
    static SecretSchema schema{};
    if (schema.name == nullptr) {
        schema.name = "org.palvo.GuiFixture";
        schema.flags = SECRET_SCHEMA_NONE;
        schema.attributes[0] = {"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING};
    }
    return &schema;
}

// Stores the secret and reads it back; the text of the alert that reports the outcome.
std::string storeAndReadBack() {
    GError* error = nullptr;
    if (!secret_password_store_sync(fixtureSchema(), SECRET_COLLECTION_DEFAULT, "GUI fixture", kSecretValue,
                                    nullptr, &error, "purpose", "sign-in", nullptr)) {
        std::string text = std::string("The secret was not stored: ") + error->message;
        g_error_free(error);
        return text;
    }
    gchar* read =
        secret_password_lookup_sync(fixtureSchema(), nullptr, &error, "purpose", "sign-in", nullptr);
    if (read == nullptr) {
        std::string text = error ? std::string("The secret was not read: ") + error->message
                                 : std::string("The secret was not found.");
        if (error) {
            g_error_free(error);
        }
        return text;
    }
    const bool same = std::strcmp(read, kSecretValue) == 0;
    secret_password_free(read);
    return same ? "The secret was read back." : "A different secret was read back.";
}

void onSignIn(GtkButton*, gpointer data) {
    auto* fixture = static_cast<Fixture*>(data);
    const std::string outcome = storeAndReadBack();
    std::printf("sign-in: %s\n", outcome.c_str());
    std::fflush(stdout);
    GtkWidget* alert = gtk_message_dialog_new(GTK_WINDOW(fixture->window), GTK_DIALOG_DESTROY_WITH_PARENT,
                                              GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "Signed In");
    gtk_window_set_title(GTK_WINDOW(alert), "Signed In");
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(alert), "%s", outcome.c_str());
    g_signal_connect(alert, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(alert);
}

void onOpenerEnded(GPid pid, gint waitStatus, gpointer data) {
    auto* fixture = static_cast<Fixture*>(data);
    const int code = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
    const std::string text = "xdg-open exited " + std::to_string(code);
    gtk_label_set_text(GTK_LABEL(fixture->status), text.c_str());
    g_spawn_close_pid(pid);
}

void onOpenAddress(GtkButton*, gpointer data) {
    auto* fixture = static_cast<Fixture*>(data);
    gchar* argv[] = {const_cast<gchar*>("xdg-open"), const_cast<gchar*>(fixture->address.c_str()), nullptr};
    GPid pid = 0;
    GError* error = nullptr;
    if (!g_spawn_async(nullptr, argv, nullptr,
                       static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr,
                       nullptr, &pid, &error)) {
        const std::string text = std::string("xdg-open did not start: ") + error->message;
        gtk_label_set_text(GTK_LABEL(fixture->status), text.c_str());
        g_error_free(error);
        return;
    }
    gtk_label_set_text(GTK_LABEL(fixture->status), "xdg-open running");
    g_child_watch_add(pid, &onOpenerEnded, fixture);
}

void onOpen(Fixture* fixture) {
    if (fixture->hangOnOpen) {
        for (;;) {
            pause();
        }
    }
    // openbox gives the focus only to a window shown with the time of the event that asked for it.
    guint32 time = gtk_get_current_event_time();
    if (time == GDK_CURRENT_TIME) {
        gtk_widget_realize(fixture->window);
        time = gdk_x11_get_server_time(gtk_widget_get_window(fixture->window));
    }
    gtk_widget_show_all(fixture->window);
    gtk_window_present_with_time(GTK_WINDOW(fixture->window), time);
}

GtkWidget* makeWindow(Fixture& fixture) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Fixture Popup");
    gtk_window_set_default_size(GTK_WINDOW(window), 320, 160);
    g_signal_connect(window, "delete-event", G_CALLBACK(gtk_widget_hide_on_delete), nullptr);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
    gtk_container_set_border_width(GTK_CONTAINER(box), 12);
    GtkWidget* signIn = gtk_button_new_with_label("Sign In");
    g_signal_connect(signIn, "clicked", G_CALLBACK(onSignIn), &fixture);
    GtkWidget* open = gtk_button_new_with_label("Open Address");
    g_signal_connect(open, "clicked", G_CALLBACK(onOpenAddress), &fixture);
    fixture.status = gtk_label_new("Ready");
    gtk_container_add(GTK_CONTAINER(box), signIn);
    gtk_container_add(GTK_CONTAINER(box), open);
    gtk_container_add(GTK_CONTAINER(box), fixture.status);
    gtk_container_add(GTK_CONTAINER(window), box);
    return window;
}

}  // namespace

int main(int argc, char** argv) {
    Fixture fixture;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--address") == 0 && i + 1 < argc) {
            fixture.address = argv[++i];
        } else if (std::strcmp(argv[i], "--hang-on-open") == 0) {
            fixture.hangOnOpen = true;
        } else {
            std::fprintf(stderr, "usage: %s [--address ADDRESS] [--hang-on-open]\n", argv[0]);
            return 2;
        }
    }
    gtk_init(nullptr, nullptr);
    fixture.window = makeWindow(fixture);
    platform::tray::StatusItem::Config config;
    config.id = "palvo-gui-fixture";
    config.iconName = "appointment-new";
    config.title = "GUI fixture";
    config.menu = {{"Open", [&fixture] { onOpen(&fixture); }}, {"Quit", [] { gtk_main_quit(); }}};
    int status = 0;
    {
        platform::tray::StatusItem item(std::move(config), [](const std::string& line) {
            std::printf("%s\n", line.c_str());
            std::fflush(stdout);
        });
        if (item.kind() == platform::tray::StatusItem::Kind::kNone) {
            status = 1;
        } else {
            std::printf("started\n");
            std::fflush(stdout);
            gtk_main();
        }
    }
    gtk_widget_destroy(fixture.window);
    return status;
}
