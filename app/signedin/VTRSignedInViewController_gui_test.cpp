// The signed-in view on a desktop: its widgets in a keep-above window (as the popup is), the stand-in
// Outlook, and the REST client signed in to the meeting-service stand-in.
#include "app/signedin/VTRSignedInViewController.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/outlook/VTROutlookEventWindowController.h"
#include "app/outlook/testing/FakeObserverClock.h"
#include "app/outlook/testing/OutlookDesktopTest.h"
#include "app/outlook/testing/ScriptedObserverCalendar.h"
#include "app/outlook/testing/VTROutlookEventWindowControllerTestPeer.h"
#include "app/popover/testing/FakePopoverHost.h"
#include "app/rest/testing/RestRig.h"
#include "app/signedin/DesktopOutlookEventWindow.h"
#include "app/signedin/GtkSignedInView.h"
#include "app/signedin/testing/RecordingAlerts.h"
#include "app/ui/GtkAlertPresenter.h"
#include "app/ui/testing/ScriptedAlertUser.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/TemporaryFiles.h"

namespace app::signedin {
namespace {

using Controller = VTRSignedInViewController;
using StandInFields = platform::desktop::testing::StandInControl::Fields;

// The join link of a meeting already in an event.
constexpr char kExistingJoinLink[] = "https://www.palvo.example/join/123456789";
constexpr char kGuiAccountPage[] = "https://account.palvo.example/";

// The accessible name the desktop's accessibility tree shows for the widget.
std::string accessibleName(GtkWidget* widget) {
    const char* name = atk_object_get_name(gtk_widget_get_accessible(widget));
    return name != nullptr ? name : "";
}

// The widget named name at or below widget, depth first; nullptr when none.
GtkWidget* findWidget(GtkWidget* widget, const char* name) {
    if (std::string(gtk_widget_get_name(widget)) == name) {
        return widget;
    }
    GtkWidget* found = nullptr;
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* child = children; child != nullptr && found == nullptr; child = child->next) {
            found = findWidget(GTK_WIDGET(child->data), name);
        }
        g_list_free(children);
    }
    return found;
}

// An editor's fields: a subject, a body and an hour far ahead, on whole minutes as the pickers take them.
StandInFields editorFields(const std::string& body) {
    constexpr int64_t start = 1900000020;
    return {{"subject", std::string("Review")},
            {"start", start},
            {"end", start + 3600},
            {"body", body},
            {"body_form", std::string("body")}};
}

class SignedInViewGuiTest : public outlook::testing::OutlookDesktopTest {
protected:
    void SetUp() override {
        OutlookDesktopTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
        ASSERT_TRUE(rig.start());
        ASSERT_TRUE(rig.signIn());

        auto view = std::make_unique<GtkSignedInView>();
        view_ = view.get();
        // The window manager brings windows forward on its own time: a loaded machine may take longer
        // than the application's second.
        auto outlookWindow =
            std::make_unique<DesktopOutlookEventWindow>(rig.agent.loop, std::chrono::seconds(30));
        outlook::VTROutlookEventWindowControllerTestPeer::setInFrontWait(outlookWindow->windowController(),
                                                                         std::chrono::seconds(30));
        errors = std::make_unique<api::VTRErrors>(presenter(), kGuiAccountPage);
        controller = std::make_unique<Controller>(
            std::move(view), host, rig.api, *errors, rig.agent.loop, std::move(outlookWindow),
            [this] {
                return outlook::VTROutlookObserverThread::createThread(
                    std::make_shared<outlook::testing::FakeObserverClock>(),
                    std::make_shared<outlook::testing::ScriptedObserverCalendar>(), rig.defaults,
                    outlook::JoinLinkMarker("www.palvo.example"));
            },
            core::ServiceSettings::load(rig.defaults),
            [this](const std::string& address) { opened.push_back(address); });
        host.signedIn = controller.get();
        host.visible = true;

        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(window_), "Palvo Scheduler");
        gtk_window_set_keep_above(GTK_WINDOW(window_), TRUE);
        gtk_window_set_accept_focus(GTK_WINDOW(window_), FALSE);
        gtk_container_add(GTK_CONTAINER(window_), controller->view());
        gtk_widget_show_all(window_);
        ASSERT_TRUE(pumpUntil([&] { return gtk_widget_get_mapped(window_) != FALSE; }));
    }
    void TearDown() override {
        if (window_ != nullptr) {
            gtk_widget_destroy(window_);
        }
        controller.reset();
        OutlookDesktopTest::TearDown();
    }

    // Runs the toolkit's pending events, then the main loop's work, until condition holds; false when it
    // did not within the desktop's bound.
    bool pumpUntil(const std::function<bool()>& condition) {
        return eventually([&] {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            rig.agent.loop.runPending();
            return condition();
        });
    }
    // Shows the view again until the button's title is title: the window manager stacks an editor on
    // its own time.
    bool showsTitle(const std::string& title) {
        return pumpUntil([&] {
            host.setCurrentPopoverView(controller.get());
            return view_->buttonTitle() == title;
        });
    }
    // Whether a window controller of its own finds the stand-in's editor in front, not one among
    // openBefore, and reads a complete event.
    bool editorComplete(const std::vector<platform::desktop::AxElement>& openBefore = {}) {
        outlook::VTROutlookEventWindowController probe(rig.agent.loop);
        return eventually([&] {
            if (!probe.findNewOutlookEventWindow(openBefore)) {
                return false;
            }
            const outlook::VTROutlookEventPtr event = probe.readEventDetails();
            return event != nullptr && event->isValid();
        });
    }
    // What accessible_names.py reads of this process's widgets over the accessibility bus; the toolkit
    // answers it from this thread's main context, which runs meanwhile.
    std::string readAccessibleNames() {
        qdtest::ChildProcess reader;
        EXPECT_TRUE(reader.start("/usr/bin/python3", {"-B", qdtest::DesktopSession::accessibleNamesScript(),
                                                      std::to_string(getpid())}));
        EXPECT_TRUE(pumpUntil([&] {
            const std::string output = reader.output();
            return output.size() >= 4 && output.compare(output.size() - 4, 4, "END\n") == 0;
        })) << reader.output();
        return reader.output();
    }
    bool labelShown() {
        return gtk_widget_get_visible(findWidget(controller->view(), GtkSignedInView::kLabelName)) != FALSE;
    }
    GtkWidget* button() { return findWidget(controller->view(), GtkSignedInView::kButtonName); }
    GtkWidget* spinner() { return findWidget(controller->view(), GtkSignedInView::kSpinnerName); }
    // Takes a picture of the display once the window has drawn what it shows now.
    void screenshot(const std::string& step) {
        bool drawn = false;
        const gulong handler = g_signal_connect_after(window_, "draw", G_CALLBACK(noteDrawn), &drawn);
        gtk_widget_queue_draw(window_);
        EXPECT_TRUE(pumpUntil([&] { return drawn; })) << step;
        g_signal_handler_disconnect(window_, handler);
        gdk_display_sync(gdk_display_get_default());
        desktop.screenshot(step);
    }
    static gboolean noteDrawn(GtkWidget* /*window*/, cairo_t* /*cairo*/, bool* drawn) {
        *drawn = true;
        return FALSE;
    }

    rest::testing::RestRig rig;
    // Where the alerts go: the recorder unless a fixture shows them on the desktop.
    virtual api::AlertPresenter& presenter() { return alerts; }

    testing::RecordingAlerts alerts;
    std::unique_ptr<api::VTRErrors> errors;
    popover::testing::FakePopoverHost host;
    std::vector<std::string> opened;
    GtkSignedInView* view_ = nullptr;  // owned by the controller
    std::unique_ptr<Controller> controller;
    GtkWidget* window_ = nullptr;  // the test's popup
};

TEST_F(SignedInViewGuiTest, AnOpenEventGetsTheInvitationPastedIntoItsBody) {
    const unsigned editor = control->openEditor(kLayout, editorFields("Agenda"));
    ASSERT_NE(0u, editor) << desktop.diagnostics();
    control->presentWindow(editor);
    ASSERT_TRUE(showsTitle(Controller::kAddMeetingTitle)) << desktop.diagnostics();
    EXPECT_TRUE(view_->isButtonEnabled());
    EXPECT_TRUE(labelShown());
    GtkWidget* label = findWidget(controller->view(), GtkSignedInView::kLabelName);
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(label)), Controller::kEventOpenLabel);
    // Accessible names are the visible texts.
    EXPECT_EQ(accessibleName(button()), Controller::kAddMeetingTitle);
    EXPECT_EQ(accessibleName(label), Controller::kEventOpenLabel);
    screenshot("event open");

    controller->performCreateMeetingClick();
    EXPECT_TRUE(view_->buttonState());
    EXPECT_TRUE(gtk_widget_get_visible(spinner()));
    screenshot("creating");
    // The service answered once the paste's key press waits on its timer; the create is under way until
    // it went out.
    ASSERT_TRUE(rig.runUntil([&] { return rig.agent.loop.deadline().has_value(); })) << "no paste scheduled";
    EXPECT_TRUE(view_->buttonState());
    rig.agent.loop.advance(outlook::VTROutlookEventWindowController::kPasteDelay);

    const std::string body = control->waitForPastes(editor, 1);
    EXPECT_NE(body.find("https://www.palvo.example/join/"), std::string::npos) << body;
    EXPECT_NE(body.find("Agenda"), std::string::npos) << body;
    EXPECT_FALSE(view_->buttonState());
    EXPECT_FALSE(gtk_widget_get_visible(spinner()));
    EXPECT_TRUE(alerts.alerts.empty());
    screenshot("invitation pasted");
}

TEST_F(SignedInViewGuiTest, AnEventWithAMeetingDisablesTheButton) {
    const unsigned editor =
        control->openEditor(kLayout, editorFields(std::string("Join: ") + kExistingJoinLink));
    ASSERT_NE(0u, editor) << desktop.diagnostics();
    control->presentWindow(editor);
    ASSERT_TRUE(showsTitle(Controller::kAddMeetingTitle)) << desktop.diagnostics();
    EXPECT_FALSE(view_->isButtonEnabled());
    EXPECT_FALSE(controller->isCreateMeetingButtonEnabled());
    GtkWidget* label = findWidget(controller->view(), GtkSignedInView::kLabelName);
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(label)), Controller::kHasMeetingLabel);
    EXPECT_EQ(accessibleName(label), Controller::kHasMeetingLabel);
    screenshot("event with a meeting");

    // A click on the disabled button does nothing.
    controller->performCreateMeetingClick();
    EXPECT_FALSE(controller->addMeetingInProgress());
}

TEST_F(SignedInViewGuiTest, TheTeaserClosesAndTheLinkOpensTheFeaturePage) {
    host.setCurrentPopoverView(controller.get());
    GtkWidget* overlay = findWidget(controller->view(), GtkSignedInView::kTeaserName);
    ASSERT_NE(overlay, nullptr);
    GtkWidget* close = findWidget(controller->view(), GtkSignedInView::kCloseName);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(accessibleName(close), GtkSignedInView::kCloseTitle);
    EXPECT_TRUE(gtk_widget_get_visible(overlay));
    screenshot("teaser");

    gtk_button_clicked(GTK_BUTTON(close));
    EXPECT_FALSE(gtk_widget_get_visible(overlay));
    const popover::ViewFrame frame = controller->frame();
    EXPECT_EQ(frame.height, GtkSignedInView::kHeight - Controller::kTeaserHeight);
    EXPECT_EQ(frame.y, GtkSignedInView::kHeight - Controller::kTeaserHeight);
    int width = 0;
    int height = 0;
    gtk_widget_get_size_request(controller->view(), &width, &height);
    EXPECT_EQ(width, GtkSignedInView::kWidth);
    EXPECT_EQ(height, frame.height);
    screenshot("teaser closed");

    GtkWidget* link = findWidget(controller->view(), GtkSignedInView::kLinkName);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(accessibleName(link), GtkSignedInView::kFeatureLinkTitle);
    gtk_button_clicked(GTK_BUTTON(link));
    EXPECT_EQ(opened,
              std::vector<std::string>{"https://www.palvo.example/features/quick-one-click-meetings"});
}

// The alerts on the desktop, answered by a scripted user; their addresses go to a stand-in opener that
// writes them to a file.
class SignedInViewAlertGuiTest : public SignedInViewGuiTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(qdtest::makeTemporaryFolder("signedin-opener", folder_));
        ASSERT_TRUE(qdtest::writeTextFile(openerPath(),
                                          "#!/bin/sh\nprintf '%s\\n' \"$@\" >>'" + folder_ + "/opened'\n"));
        ASSERT_EQ(0, chmod(openerPath().c_str(), 0700));
        desktopAlerts_ = std::make_unique<ui::GtkAlertPresenter>(
            platform::browser::UriOpener(core::AppLog::sink(), openerPath()));
        SignedInViewGuiTest::SetUp();
    }
    void TearDown() override {
        SignedInViewGuiTest::TearDown();
        qdtest::removeTemporaryFolder(folder_);
    }
    api::AlertPresenter& presenter() override { return *desktopAlerts_; }

    std::string openerPath() const { return folder_ + "/opener"; }
    std::string opened() const {
        std::ifstream file(folder_ + "/opened");
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    std::string folder_;
    std::unique_ptr<ui::GtkAlertPresenter> desktopAlerts_;
};

TEST_F(SignedInViewAlertGuiTest, ServiceFailuresOfACreateShowTheirAlerts) {
    ASSERT_TRUE(showsTitle(Controller::kScheduleMeetingTitle)) << desktop.diagnostics();
    const struct {
        const char* preset;
        const char* press;
        const char* title;
        const char* textStart;
        std::vector<std::string> buttons;
        std::string opened;
    } cases[] = {
        {"access-denied",
         "Go to My Account",
         "Could not sign in.",
         "Your Palvo plan may have expired.",
         {"OK", "Go to My Account"},
         std::string(kGuiAccountPage) + "\n"},
        {"server-error", "OK", "Unable to connect to Palvo.", "Error code: 500. ", {"OK"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preset);
        std::remove((folder_ + "/opened").c_str());
        rig.fail("POST", "/PLV/rest/v2/meetings", c.preset);
        ui::testing::ScriptedAlertUser user(c.press, c.preset, "SignedInViewAlertGuiTest");
        controller->performCreateMeetingClick();
        ASSERT_TRUE(rig.runUntil([&] { return !controller->addMeetingInProgress(); }));

        ASSERT_TRUE(user.seen().has_value());
        EXPECT_EQ(user.seen()->primary, c.title);
        EXPECT_EQ(user.seen()->secondary.rfind(c.textStart, 0), 0u) << user.seen()->secondary;
        EXPECT_EQ(user.seen()->buttons, c.buttons);
        EXPECT_FALSE(view_->buttonState());
        if (c.opened.empty()) {
            // Nothing was started, so nothing can arrive later.
            EXPECT_EQ(opened(), "");
        } else {
            EXPECT_TRUE(pumpUntil([&] { return opened() == c.opened; })) << opened();
        }
    }
}

// The stand-in's new editors take their time to fill in, as Outlook's do.
class SignedInViewNewEventGuiTest : public SignedInViewGuiTest,
                                    public ::testing::WithParamInterface<const char*> {
protected:
    SignedInViewNewEventGuiTest() { standInArguments = {"--load-delay", GetParam()}; }

    // The one editor open now that was not among listedBefore: the one Outlook opened for the request;
    // 0, with the test failed, unless there is exactly one.
    unsigned newEditor(const std::vector<unsigned>& listedBefore) {
        std::vector<unsigned> added;
        for (const unsigned editor : control->editors()) {
            if (std::find(listedBefore.begin(), listedBefore.end(), editor) == listedBefore.end()) {
                added.push_back(editor);
            }
        }
        EXPECT_EQ(added.size(), 1u);
        return added.size() == 1 ? added.front() : 0;
    }
};

TEST_P(SignedInViewNewEventGuiTest, WithoutAnEditorTheMeetingComesFirstThenANewEventGetsIt) {
    ASSERT_TRUE(showsTitle(Controller::kScheduleMeetingTitle)) << desktop.diagnostics();
    const std::vector<unsigned> listedBefore = control->editors();
    EXPECT_TRUE(view_->isButtonEnabled());
    EXPECT_FALSE(labelShown());
    EXPECT_EQ(accessibleName(button()), Controller::kScheduleMeetingTitle);
    screenshot("no editor");

    controller->performCreateMeetingClick();
    ASSERT_TRUE(rig.runUntil(
        [&] { return controller->isWaitingForNewEvent() || !controller->addMeetingInProgress(); }));
    ASSERT_TRUE(controller->isWaitingForNewEvent()) << desktop.diagnostics();
    // The meeting is on the service before Outlook shows any event.
    EXPECT_EQ(rest::testing::RestRig::countOf(rig.requestLines(), "POST /PLV/rest/v2/meetings"), 1u);

    // The waits leave the interface served: the toolkit draws, and an assistive technology in another
    // process reads the view, while they run.
    screenshot("waiting for the new event");
    const std::string names = readAccessibleNames();
    EXPECT_NE(names.find(std::string("toggle button\t") + view_->buttonTitle() + "\n"), std::string::npos)
        << names;
    EXPECT_NE(names.find(std::string("push button\t") + GtkSignedInView::kFeatureLinkTitle + "\n"),
              std::string::npos)
        << names;
    EXPECT_TRUE(controller->isWaitingForNewEvent());

    // Each pause of the waits passes once the stand-in has the complete event, so the waits see it
    // whatever the machine's speed.
    ASSERT_TRUE(editorComplete()) << desktop.diagnostics();
    for (int pause = 0; pause <= 2 * Controller::kWaitPauses && controller->isWaitingForNewEvent(); ++pause) {
        rig.agent.loop.advance(Controller::kWaitInterval);
    }
    ASSERT_FALSE(controller->isWaitingForNewEvent());
    ASSERT_TRUE(rig.agent.loop.deadline().has_value()) << "no paste scheduled";
    rig.agent.loop.advance(outlook::VTROutlookEventWindowController::kPasteDelay);

    const unsigned editor = newEditor(listedBefore);
    ASSERT_NE(0u, editor);
    const std::string body = control->waitForPastes(editor, 1);
    EXPECT_NE(body.find("https://www.palvo.example/join/"), std::string::npos) << body;
    EXPECT_FALSE(view_->buttonState());
    EXPECT_TRUE(alerts.alerts.empty());
    screenshot("invitation pasted into the new event");
}

TEST_P(SignedInViewNewEventGuiTest, AnEditorOpenBehindAnotherApplicationKeepsItsEventTheNewEventGetsIt) {
    const unsigned older = control->openEditor(kLayout, editorFields("Agenda"));
    ASSERT_NE(0u, older) << desktop.diagnostics();
    ASSERT_EQ(0, desktop.startOtherWindow({"--title", "Other App"})) << desktop.diagnostics();
    ASSERT_TRUE(showsTitle(Controller::kScheduleMeetingTitle)) << desktop.diagnostics();
    const std::vector<platform::desktop::AxElement> openBefore =
        outlook::VTROutlookEventWindowController(rig.agent.loop).outlookWindows();
    const std::vector<unsigned> listedBefore = control->editors();

    // Outlook comes forward with the older editor in front of its windows until the new one shows.
    controller->performCreateMeetingClick();
    ASSERT_TRUE(rig.runUntil(
        [&] { return controller->isWaitingForNewEvent() || !controller->addMeetingInProgress(); }));
    ASSERT_TRUE(controller->isWaitingForNewEvent()) << desktop.diagnostics();
    ASSERT_TRUE(editorComplete(openBefore)) << desktop.diagnostics();
    for (int pause = 0; pause <= 2 * Controller::kWaitPauses && controller->isWaitingForNewEvent(); ++pause) {
        rig.agent.loop.advance(Controller::kWaitInterval);
    }
    ASSERT_FALSE(controller->isWaitingForNewEvent());
    ASSERT_TRUE(rig.agent.loop.deadline().has_value()) << "no paste scheduled";
    rig.agent.loop.advance(outlook::VTROutlookEventWindowController::kPasteDelay);

    const unsigned newer = newEditor(listedBefore);
    ASSERT_NE(0u, newer);
    const std::string body = control->waitForPastes(newer, 1);
    EXPECT_NE(body.find("https://www.palvo.example/join/"), std::string::npos) << body;
    EXPECT_EQ(control->body(older), "Agenda");
    // The key press went out: the view shows the new event holding its meeting.
    EXPECT_EQ(view_->buttonTitle(), Controller::kAddMeetingTitle);
    EXPECT_FALSE(view_->isButtonEnabled());
    screenshot("invitation pasted into the new event only");
}

INSTANTIATE_TEST_SUITE_P(LoadDelays, SignedInViewNewEventGuiTest, ::testing::Values("0", "1500"));

}  // namespace
}  // namespace app::signedin
