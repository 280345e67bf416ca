// The alerts as the desktop shows them, answered by a scripted user in the same process.
#include "app/ui/GtkAlertPresenter.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/api/VTRErrors.h"
#include "app/core/AppLog.h"
#include "tests/support/TemporaryFiles.h"

namespace app::ui {
namespace {

using api::AlertPresenter;
using api::VTRErrors;

constexpr char kAccountPage[] = "https://account.palvo.example/";
constexpr char kCloseWindow[] = "";  // the user closes the window instead of pressing a button
constexpr guint kGuardSeconds = 60;  // only ends a test whose alert never appears

// What the user saw in an alert.
struct SeenAlert {
    std::string primary;
    std::string secondary;
    std::vector<std::string> buttons;  // in answer order
    bool firstIsDefault = false;
    int width = 0;
    bool imageShown = false;
};

// Plays the user at the next message dialog: once it has been drawn, notes what it shows, saves a picture of
// it under "screenshots/GtkAlertPresenterGuiTest/" and presses the button labelled press (kCloseWindow:
// closes the window).
class ScriptedAlertUser {
public:
    ScriptedAlertUser(std::string press, std::string shot)
        : press_(std::move(press)), shot_(std::move(shot)) {
        mapSignal_ = g_signal_lookup("map", GTK_TYPE_WIDGET);
        hook_ = g_signal_add_emission_hook(mapSignal_, 0, &onMap, this, nullptr);
        guard_ = g_timeout_add_seconds(kGuardSeconds, &onGuard, this);
    }
    ~ScriptedAlertUser() {
        g_signal_remove_emission_hook(mapSignal_, hook_);
        if (guard_ != 0) {
            g_source_remove(guard_);
        }
    }
    ScriptedAlertUser(const ScriptedAlertUser&) = delete;
    ScriptedAlertUser& operator=(const ScriptedAlertUser&) = delete;

    const std::optional<SeenAlert>& seen() const { return seen_; }

private:
    static gboolean onMap(GSignalInvocationHint*, guint, const GValue* values, gpointer data) {
        auto* self = static_cast<ScriptedAlertUser*>(data);
        auto* widget = static_cast<GObject*>(g_value_get_object(&values[0]));
        if (GTK_IS_MESSAGE_DIALOG(widget) && self->dialog_ == nullptr) {
            self->dialog_ = GTK_WIDGET(widget);
            g_signal_connect_after(widget, "draw", G_CALLBACK(&onDrawn), self);
        }
        return TRUE;
    }

    static gboolean onDrawn(GtkWidget*, cairo_t*, gpointer data) {
        auto* self = static_cast<ScriptedAlertUser*>(data);
        if (!self->answering_) {
            self->answering_ = true;
            g_idle_add(&onAnswer, self);
        }
        return FALSE;
    }

    static gboolean onAnswer(gpointer data) {
        auto* self = static_cast<ScriptedAlertUser*>(data);
        self->note();
        self->saveShot();
        if (self->press_ == kCloseWindow) {
            gtk_window_close(GTK_WINDOW(self->dialog_));
            return G_SOURCE_REMOVE;
        }
        for (size_t index = 0; index < self->seen_->buttons.size(); ++index) {
            if (self->seen_->buttons[index] == self->press_) {
                gtk_button_clicked(GTK_BUTTON(gtk_dialog_get_widget_for_response(
                    GTK_DIALOG(self->dialog_), AlertPresenter::kFirstButton + static_cast<int>(index))));
                return G_SOURCE_REMOVE;
            }
        }
        ADD_FAILURE() << "no button \"" << self->press_ << "\"";
        gtk_window_close(GTK_WINDOW(self->dialog_));
        return G_SOURCE_REMOVE;
    }

    static gboolean onGuard(gpointer data) {
        auto* self = static_cast<ScriptedAlertUser*>(data);
        self->guard_ = 0;
        ADD_FAILURE() << "no alert was drawn";
        if (self->dialog_ != nullptr) {
            gtk_window_close(GTK_WINDOW(self->dialog_));
        }
        return G_SOURCE_REMOVE;
    }

    void note() {
        SeenAlert alert;
        gchar* primary = nullptr;
        gchar* secondary = nullptr;
        g_object_get(dialog_, "text", &primary, "secondary-text", &secondary, nullptr);
        alert.primary = primary != nullptr ? primary : "";
        alert.secondary = secondary != nullptr ? secondary : "";
        g_free(primary);
        g_free(secondary);
        for (int answer = AlertPresenter::kFirstButton;; ++answer) {
            GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog_), answer);
            if (button == nullptr) {
                break;
            }
            alert.buttons.emplace_back(gtk_button_get_label(GTK_BUTTON(button)));
            if (answer == AlertPresenter::kFirstButton) {
                alert.firstIsDefault = gtk_widget_has_default(button);
            }
        }
        alert.width = gtk_widget_get_allocated_width(dialog_);
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        GtkWidget* image = gtk_message_dialog_get_image(GTK_MESSAGE_DIALOG(dialog_));
        G_GNUC_END_IGNORE_DEPRECATIONS
        alert.imageShown = image != nullptr && GTK_IS_IMAGE(image) && gtk_widget_get_mapped(image);
        seen_ = alert;
    }

    void saveShot() const {
        const std::filesystem::path folder =
            std::filesystem::path("screenshots") / "GtkAlertPresenterGuiTest";
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        GdkWindow* window = gtk_widget_get_window(dialog_);
        GdkPixbuf* picture = gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window),
                                                        gdk_window_get_height(window));
        if (picture != nullptr) {
            gdk_pixbuf_save(picture, (folder / (shot_ + ".png")).c_str(), "png", nullptr, nullptr);
            g_object_unref(picture);
        }
    }

    std::string press_;
    std::string shot_;
    guint mapSignal_ = 0;
    gulong hook_ = 0;
    guint guard_ = 0;              // the safety net's source; 0 once it fired
    GtkWidget* dialog_ = nullptr;  // the alert being answered; owned by the presenter
    bool answering_ = false;
    std::optional<SeenAlert> seen_;
};

class GtkAlertPresenterGuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
        ASSERT_TRUE(qdtest::makeTemporaryFolder("alert-opener", folder_));
        ASSERT_TRUE(qdtest::writeTextFile(openerPath(),
                                          "#!/bin/sh\nprintf '%s\\n' \"$@\" >>'" + openedPath() + "'\n"));
        ASSERT_EQ(0, chmod(openerPath().c_str(), 0700));
    }
    void TearDown() override { qdtest::removeTemporaryFolder(folder_); }

    std::string openerPath() const { return folder_ + "/opener"; }
    std::string openedPath() const { return folder_ + "/opened"; }

    std::string opened() const {
        std::ifstream file(openedPath());
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    // Runs the main context until the opener has written a line; the bound only guards a hung opener.
    std::string awaitOpened() const {
        bool expired = false;
        const guint guard = g_timeout_add_seconds(kGuardSeconds, &markExpired, &expired);
        while (opened().find('\n') == std::string::npos && !expired) {
            g_main_context_iteration(nullptr, TRUE);
        }
        if (!expired) {
            g_source_remove(guard);
        }
        return opened();
    }

    static gboolean markExpired(gpointer flag) {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
    }

    std::string folder_;
};

TEST_F(GtkAlertPresenterGuiTest, ShowsTheErrorAlertsAndOpensTheAccountPageFromTheirSecondButton) {
    struct Case {
        const char* shot;
        std::optional<api::VTRError> error;
        const char* press;
        SeenAlert expected;
        const char* opened;
    };
    const Case cases[] = {
        {"access-denied-account",
         VTRErrors::createErrorWithCode(VTRErrors::kAccessDenied),
         "Go to My Account",
         {"Could not sign in.",
          "Your Palvo plan may have expired. Please update your account or contact Global Customer Support.",
          {"OK", "Go to My Account"}},
         "https://account.palvo.example/\n"},
        {"access-denied-ok",
         VTRErrors::createErrorWithCode(VTRErrors::kAccessDenied),
         "OK",
         {"Could not sign in.",
          "Your Palvo plan may have expired. Please update your account or contact Global Customer Support.",
          {"OK", "Go to My Account"}},
         ""},
        {"server-error",
         VTRErrors::createErrorWithCode(VTRErrors::kGeneralError, "Error code: 500. Internal Server Error"),
         "OK",
         {"Unable to connect to Palvo.", "Error code: 500. Internal Server Error", {"OK"}},
         ""},
        {"unknown-error", std::nullopt, kCloseWindow, {"An error occurred.", "Unknown error.", {"OK"}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shot);
        std::remove(openedPath().c_str());
        GtkAlertPresenter presenter(platform::browser::UriOpener(core::AppLog::sink(), openerPath()));
        VTRErrors errors(presenter, kAccountPage);
        ScriptedAlertUser user(c.press, c.shot);
        errors.showError(c.error ? &*c.error : nullptr);

        ASSERT_TRUE(user.seen().has_value());
        const SeenAlert& seen = *user.seen();
        EXPECT_EQ(c.expected.primary, seen.primary);
        EXPECT_EQ(c.expected.secondary, seen.secondary);
        EXPECT_EQ(c.expected.buttons, seen.buttons);
        EXPECT_TRUE(seen.firstIsDefault);
        EXPECT_GE(seen.width, GtkAlertPresenter::kMinimumWidth);
        EXPECT_TRUE(seen.imageShown);
        if (*c.opened != '\0') {
            EXPECT_EQ(c.opened, awaitOpened());
        } else {
            // Nothing was started, so nothing can arrive later.
            EXPECT_EQ("", opened());
        }
    }
}

TEST_F(GtkAlertPresenterGuiTest, ShowsAPlainAlertAndAnswersTheDefaultWhenClosed) {
    GtkAlertPresenter presenter(platform::browser::UriOpener(core::AppLog::sink(), openerPath()));
    {
        VTRErrors errors(presenter, kAccountPage);
        ScriptedAlertUser user("OK", "past-meeting");
        errors.showAlert("Oops \u2013 This meeting is scheduled in the past.",
                         "Please choose another date and time and try again.");
        ASSERT_TRUE(user.seen().has_value());
        EXPECT_EQ("Oops \u2013 This meeting is scheduled in the past.", user.seen()->primary);
        EXPECT_EQ("Please choose another date and time and try again.", user.seen()->secondary);
        EXPECT_EQ(std::vector<std::string>{"OK"}, user.seen()->buttons);
    }
    ScriptedAlertUser user(kCloseWindow, "closed");
    EXPECT_EQ(AlertPresenter::kFirstButton,
              presenter.runModal({"Title", "Text", {"OK", "Go to My Account"}}));
    EXPECT_EQ("", opened());
}

TEST_F(GtkAlertPresenterGuiTest, CautionIconCarriesTheAppIconOverTheLowerRightQuarterOnly) {
    core::AppLog::Capture log;
    cairo_surface_t* icon = GtkAlertPresenter::cautionIconWithAppIcon();
    EXPECT_EQ(icon, GtkAlertPresenter::cautionIconWithAppIcon());
    ASSERT_EQ(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_format(icon));
    constexpr int size = GtkAlertPresenter::kCautionIconSize;
    ASSERT_EQ(size, cairo_image_surface_get_width(icon));
    ASSERT_EQ(size, cairo_image_surface_get_height(icon));
    EXPECT_TRUE(log.lines().empty()) << log.lines()[0];

    // The warning sign alone, drawn as the icon draws it.
    GdkPixbuf* warning = gtk_icon_theme_load_icon(gtk_icon_theme_get_default(), "dialog-warning", size,
                                                  GTK_ICON_LOOKUP_FORCE_SIZE, nullptr);
    ASSERT_NE(nullptr, warning);
    cairo_surface_t* alone = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cairo = cairo_create(alone);
    gdk_cairo_set_source_pixbuf(cairo, warning, 0, 0);
    cairo_paint(cairo);
    cairo_destroy(cairo);
    cairo_surface_flush(alone);
    g_object_unref(warning);

    // Whether the rows of the quarter at (x, y) hold the same pixels in both pictures.
    const auto sameQuarter = [&](int x, int y) {
        const int stride = cairo_image_surface_get_stride(icon);
        const unsigned char* mine = cairo_image_surface_get_data(icon);
        const unsigned char* theirs = cairo_image_surface_get_data(alone);
        for (int row = y; row < y + size / 2; ++row) {
            const size_t start = static_cast<size_t>(row) * stride + static_cast<size_t>(x) * 4;
            if (std::memcmp(mine + start, theirs + start, size / 2 * 4) != 0) {
                return false;
            }
        }
        return true;
    };
    EXPECT_TRUE(sameQuarter(0, 0));
    EXPECT_TRUE(sameQuarter(size / 2, 0));
    EXPECT_TRUE(sameQuarter(0, size / 2));
    EXPECT_FALSE(sameQuarter(size / 2, size / 2));
    cairo_surface_destroy(alone);
}

}  // namespace
}  // namespace app::ui
