// The popup's view while the user is signed in: one button that creates a meeting on the meeting service
// for the Outlook event being edited and pastes its invitation into it (opening a new Outlook event first
// when none is open), and the receiver of sign-in outcomes, which switches the popup between this view
// and the start view and starts or stops the Outlook observer.
//
// Made once with the popup's other views. Owns its widgets (SignedInView), its Outlook driver, its one
// create agent and the running Outlook observer; shares the REST client; the popup host, the alerts and
// the main loop are raw, not owned, and must outlive it. Main thread only: the agent delivers its outcome
// there, and the new-event waits are timers of the main loop, so the interface stays served while Outlook
// opens its editor.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/api/VTRErrors.h"
#include "app/core/ServiceSettings.h"
#include "app/meeting/VTRMeeting.h"
#include "app/outlook/VTROutlookEvent.h"
#include "app/outlook/VTROutlookObserverThread.h"
#include "app/popover/PopoverHost.h"
#include "app/popover/PopoverView.h"
#include "app/rest/VTRAPI.h"
#include "app/rest/VTRAPIObserver.h"
#include "app/rest/VTRCreateMeetingAgent.h"
#include "app/signedin/OutlookEventWindow.h"
#include "app/signedin/SignedInView.h"
#include "platform/mainloop/MainLoop.h"

namespace app::signedin {

class VTRSignedInViewController : public rest::VTRAPIObserver,
                                  public popover::PopoverView,
                                  public SignedInViewListener {
public:
    // Makes a new, unstarted Outlook observer.
    using ObserverFactory = std::function<outlook::VTROutlookObserverThreadPtr()>;
    // Opens a web address in the user's browser.
    using UrlOpener = std::function<void(const std::string& address)>;

    static constexpr char kAddMeetingTitle[] = "Add Meeting";
    static constexpr char kScheduleMeetingTitle[] = "Schedule Meeting";
    static constexpr char kHasMeetingLabel[] = "This meeting already has a Palvo session.";
    static constexpr char kEventOpenLabel[] = "An appointment or meeting is already open.";
    static constexpr char kPastEventTitle[] = "Oops \u2013 This meeting is scheduled in the past.";
    static constexpr char kEndBeforeStartTitle[] =
        "Oops \u2013 The meeting start date is after the end date.";
    static constexpr char kChooseAnotherDateText[] = "Please choose another date and time and try again.";
    // The desktop shows no prompt of its own when the create flow asks for accessibility: this alert
    // tells the user instead.
    static constexpr char kAccessibilityOffTitle[] = "Accessibility is turned off.";
    static constexpr char kAccessibilityOffText[] =
        "Palvo Scheduler reads Outlook's event window through the desktop's accessibility service. Turn it "
        "on, then try again.";
    // Followed by the service's web host.
    static constexpr char kFeaturePagePath[] = "/features/quick-one-click-meetings";
    // The height of the teaser, which closing it takes off the view: 105 pixels.
    static constexpr int kTeaserHeight = 105;
    // Between two tries of the new-event waits: 0.5 s.
    static constexpr std::chrono::milliseconds kWaitInterval{500};
    // The pauses of each new-event wait: at most 20, so 21 look-ups of the window and 20 reads.
    static constexpr int kWaitPauses = 20;

    // A controller over view (owned), switching the popup through host with the sign-in outcomes of api,
    // showing alerts through errors, running its waits on mainLoop, driving outlookWindow (owned), making
    // Outlook observers through makeObserver, recognising join links and the feature page by the hosts of
    // settings and opening pages through openURL. Takes its create agent from api at once.
    VTRSignedInViewController(std::unique_ptr<SignedInView> view, popover::PopoverHost& host,
                              rest::VTRAPIPtr api, api::VTRErrors& errors,
                              platform::mainloop::MainLoop& mainLoop,
                              std::unique_ptr<OutlookEventWindow> outlookWindow, ObserverFactory makeObserver,
                              const core::ServiceSettings& settings, UrlOpener openURL);
    // Stops the new-event waits and the Outlook observer (leaving its saved date alone) and lets the
    // agent's outcome of a running create go unheard.
    ~VTRSignedInViewController() override;
    VTRSignedInViewController(const VTRSignedInViewController&) = delete;
    VTRSignedInViewController& operator=(const VTRSignedInViewController&) = delete;

    // PopoverView.
    GtkWidget* view() override;
    popover::ViewFrame frame() const override;
    // Refreshes the button and the label for the event window open now, then clears the progress mark.
    // While a create is under way (its request out, the new-event waits, its paste until the key press)
    // the view stays as the create left it, progress mark included, and the refresh runs when the create
    // ends, unless the view went meanwhile. The window of its own becoming active again shows the view
    // the same way.
    void viewWillAppear() override;
    void viewDidDisappear() override;

    // The create button's action: the create flow. Ignored (the button's state on again) while a create
    // is under way, and while an alert of the flow is open (a refused event's, a failed create's).
    void CreateMeetingClicked() override;
    // Hides the teaser, takes its height off the view and has the popup show the view again.
    void CloseImageClicked(const std::string& sender) override;
    // Opens the feature page on the service's web host.
    void GetPluginClicked() override;

    // Creates a meeting for a default event; on success Outlook opens a new event for it.
    void createNewEvent();
    // The success of that path: shows this view, makes Outlook open a new event, then waits on main-loop
    // timers for its window (at most 21 look-ups) and its complete event (at most 20 reads), kWaitInterval
    // apart, and pastes the invitation when the event came; the progress mark goes off with the paste's
    // outcome, or after the waits when nothing is pasted.
    // Only a window that was not open before counts, so the invitation goes into the new event or nowhere.
    // A sign-out meanwhile ends the waits at their next step, without a paste: the interface is served
    // while they run.
    // A create whose user left (userLeftDuringCreate) ends here and in the paste below without showing this
    // view, opening an event or pasting; its meeting stays on the service.
    void createNewOutlookEvent(meeting::VTRMeeting meeting);
    // The success of the normal path: shows this view and pastes the invitation into the event read when
    // the create started; the progress mark goes off with the paste's outcome. Once the paste's key press
    // went out the view shows that event as holding a meeting; a paste not scheduled or given up (the
    // event gone, Outlook not in front) has the view read Outlook again.
    void addInivitationToOutlook(meeting::VTRMeeting meeting) override;
    // A failed create: ends the create; code 2 signs out and starts a new sign-in, any other code shows the
    // error's alert. A create whose user left ends without either: the user chose to be out, or another
    // account is in.
    void onFail(const api::VTRError& error);
    // A sign-in outcome: with a user a new Outlook observer starts and this view becomes the popup's;
    // without one the error's alert (unless silent), the observer stopped without its date, a sign-out and
    // the start view.
    void onGetProUser(const std::optional<user::VTRUser>& user, const std::optional<api::VTRError>& error,
                      bool silent) override;
    // Stops a running Outlook observer, keeping its last check time (save) or forgetting it.
    void stopThreadAndDoSaveLastPollDate(bool save);
    void startProgress();
    void stopProgress();
    // Whether the event's body or location holds a join link of the service (web host, global web host,
    // then short link), case-sensitive and HTTPS only.
    bool containsMeeting(const outlook::VTROutlookEvent& event) const;

    // The create button as the scripting commands see it.
    std::string createMeetingButtonTitle() const;
    bool isCreateMeetingButtonEnabled() const;
    // Clicks it as a user would.
    void performCreateMeetingClick();

    bool addMeetingInProgress() const { return addMeetingInProgress_; }
    // Whether the new-event waits run.
    bool isWaitingForNewEvent() const { return waitingMeeting_.has_value(); }
    // The running Outlook observer; null when none.
    const outlook::VTROutlookObserverThread* outlookObserver() const { return outlookObserver_.get(); }
    const rest::VTRCreateMeetingAgentPtr& createMeetingAgent() const { return createMeetingAgent_; }
    SignedInView& signedInView() { return *view_; }

private:
    // Takes the create agent from the REST client and makes this controller its failure handler.
    void viewDidLoad();
    // Has the agent create a meeting for event, then run onSuccess with it, or onFail.
    void sendCreate(const outlook::VTROutlookEventPtr& event,
                    void (VTRSignedInViewController::*onSuccess)(meeting::VTRMeeting));
    // Runs show, which shows an alert of the create flow, with clicks ignored until it returns: the alert's
    // loop serves scripted clicks, which would run the flow again.
    void showFlowAlert(const std::function<void()>& show);
    // Shows this view as the popup's current and future one.
    void showThisView();
    // The button and the label for the event window open now, read afresh.
    void refreshEventWindow();
    // The paste's outcome: whether its key press went out. Ends the create.
    void pasteEnded(bool sent);
    // The create has ended: the progress mark goes off, and a showing of the view meanwhile gets its
    // refresh.
    void endCreate();
    // The button and the label for an open event window, whose event holds a meeting or not.
    void showEventWindow(bool hasMeeting);
    // One step of each wait: try now, or pause and come back.
    void waitForEventWindow();
    void waitForEventContent();
    // Ends the waits, pasting when the event came and the user who created the meeting is signed in still;
    // otherwise ends the create.
    void endNewEventWaits();
    // Whether the user signed in when the create started has signed out since (another may have signed
    // in). The one rule of every step of a create after its request went out: its outcome then belongs to
    // no one here.
    bool userLeftDuringCreate() const;
    // Ends the create of a user who left, with a log line: no follow-up request, no view shown, nothing
    // pasted, no alert and no sign-in.
    void endCreateOfUserWhoLeft();

    const std::unique_ptr<SignedInView> view_;                 // never null
    popover::PopoverHost& host_;                               // raw, not owned
    const rest::VTRAPIPtr api_;                                // never null
    api::VTRErrors& errors_;                                   // raw, not owned
    platform::mainloop::MainLoop& mainLoop_;                   // raw, not owned; runs the waits
    const std::unique_ptr<OutlookEventWindow> outlookWindow_;  // never null
    const ObserverFactory makeObserver_;
    const std::string webHostPrefix_;        // "https://<web host>/join"
    const std::string globalWebHostPrefix_;  // "https://<global web host>/join"
    const std::string shortLinkPrefix_;      // "https://<short-link host>"
    const std::string featurePage_;          // "https://<web host>/features/..."
    const UrlOpener openURL_;

    rest::VTRCreateMeetingAgentPtr createMeetingAgent_;     // made once, never replaced
    outlook::VTROutlookObserverThreadPtr outlookObserver_;  // null when none runs
    // From startProgress to stopProgress: a create under way, from its start to its failure, the end of
    // the new-event waits without a paste, or its paste's outcome. The agent serves one create at a time.
    bool addMeetingInProgress_ = false;
    bool flowAlertOpen_ = false;               // while showFlowAlert runs
    bool refreshWhenCreateEnds_ = false;       // the view was shown during the create, and has not gone since
    std::optional<user::VTRUser> createUser_;  // signed in when the progress mark went on

    // The new-event waits: the meeting to paste (none while no wait runs), the tries made in the current
    // wait, the event read last and the timer of the next try (0 for none).
    std::optional<meeting::VTRMeeting> waitingMeeting_;
    OutlookEventWindow::Windows waitOpenBefore_;  // Outlook's windows before it opened the new event
    int waitTries_ = 0;
    outlook::VTROutlookEventPtr waitEvent_;
    platform::mainloop::TimerId waitTimer_ = 0;
};

}  // namespace app::signedin
