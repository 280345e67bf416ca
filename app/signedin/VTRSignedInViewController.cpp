#include "app/signedin/VTRSignedInViewController.h"

#include <utility>

#include "app/core/AppLog.h"

namespace app::signedin {

using core::AppLog;

VTRSignedInViewController::VTRSignedInViewController(std::unique_ptr<SignedInView> view,
                                                     popover::PopoverHost& host, rest::VTRAPIPtr api,
                                                     api::VTRErrors& errors,
                                                     platform::mainloop::MainLoop& mainLoop,
                                                     std::unique_ptr<OutlookEventWindow> outlookWindow,
                                                     ObserverFactory makeObserver,
                                                     const core::ServiceSettings& settings, UrlOpener openURL)
    : view_(std::move(view)),
      host_(host),
      api_(std::move(api)),
      errors_(errors),
      mainLoop_(mainLoop),
      outlookWindow_(std::move(outlookWindow)),
      makeObserver_(std::move(makeObserver)),
      webHostPrefix_("https://" + settings.webHost() + "/join"),
      globalWebHostPrefix_("https://" + settings.globalWebHost() + "/join"),
      shortLinkPrefix_("https://" + settings.shortLinkHost()),
      featurePage_("https://" + settings.webHost() + kFeaturePagePath),
      openURL_(std::move(openURL)) {
    view_->setListener(this);
    viewDidLoad();
}

VTRSignedInViewController::~VTRSignedInViewController() {
    if (waitTimer_ != 0) {
        mainLoop_.cancelTimer(waitTimer_);
    }
    // A create still under way may answer after this view is gone.
    createMeetingAgent_->setOnSuccess({});
    createMeetingAgent_->setOnFail({});
    createMeetingAgent_->setStillWanted({});
    createMeetingAgent_->setOnAbandoned({});
    view_->setListener(nullptr);
}

GtkWidget* VTRSignedInViewController::view() {
    return view_->widget();
}

popover::ViewFrame VTRSignedInViewController::frame() const {
    return view_->frame();
}

void VTRSignedInViewController::viewWillAppear() {
    // A create under way owns the view and Outlook's window until it ends: a refresh now would take its
    // progress mark off, offer the button to a click it ignores, and look up the event window in front,
    // which the paste would then go into instead of the event the meeting was made for.
    if (addMeetingInProgress_) {
        refreshWhenCreateEnds_ = true;
        return;
    }
    refreshEventWindow();
    stopProgress();
}

void VTRSignedInViewController::viewDidDisappear() {
    // Shown again, the view refreshes itself then.
    refreshWhenCreateEnds_ = false;
}

void VTRSignedInViewController::CreateMeetingClicked() {
    // An alert of the flow is open: its loop serves scripted clicks, which would run the flow again.
    if (flowAlertOpen_) {
        AppLog::line("Create clicked while an alert of the create flow is open: ignored");
        return;
    }
    if (addMeetingInProgress_) {
        view_->setButtonState(true);
        return;
    }
    if (!outlookWindow_->isAccessibilityAPIEnabled()) {
        AppLog::line("Accessibility API is not enabled!");
        outlookWindow_->askForEnablingAccessibilityAPI();
        showFlowAlert([this] { errors_.showAlert(kAccessibilityOffTitle, kAccessibilityOffText); });
        return;
    }
    if (!outlookWindow_->findOutlookEventWindow()) {
        createNewEvent();
        return;
    }
    const outlook::VTROutlookEventPtr event = outlookWindow_->readEventDetails();
    if (event == nullptr) {
        AppLog::line("Outlook event not found");
        createNewEvent();
        return;
    }
    if (event->isInThePast()) {
        AppLog::line("Start and end date are in the past");
        showFlowAlert([this] { errors_.showAlert(kPastEventTitle, kChooseAnotherDateText); });
        return;
    }
    if (event->isEndBeforeStart()) {
        AppLog::line("End date is before start date");
        showFlowAlert([this] { errors_.showAlert(kEndBeforeStartTitle, kChooseAnotherDateText); });
        return;
    }
    if (!event->isValid()) {
        return;
    }
    sendCreate(event, &VTRSignedInViewController::addInivitationToOutlook);
}

void VTRSignedInViewController::CloseImageClicked(const std::string& sender) {
    AppLog::write("Got it %s", sender.c_str());
    view_->hideTeaser();
    const popover::ViewFrame bounds = view_->frame();
    AppLog::write("width: %f, height: %f", static_cast<double>(bounds.width),
                  static_cast<double>(bounds.height));
    view_->setFrame({0, bounds.height - kTeaserHeight, bounds.width, bounds.height - kTeaserHeight});
    host_.setCurrentPopoverView(this);
}

void VTRSignedInViewController::GetPluginClicked() {
    openURL_(featurePage_);
}

void VTRSignedInViewController::createNewEvent() {
    sendCreate(outlook::VTROutlookEvent::createDefaultEvent(),
               &VTRSignedInViewController::createNewOutlookEvent);
}

void VTRSignedInViewController::createNewOutlookEvent(meeting::VTRMeeting meeting) {
    if (userLeftDuringCreate()) {
        endCreateOfUserWhoLeft();
        return;
    }
    showThisView();
    // Event windows open before may come to the front with Outlook, ahead of the new one: the waits take
    // only a window that was not open yet.
    waitOpenBefore_ = outlookWindow_->outlookWindows();
    outlookWindow_->createNewEventInOutlook();
    waitingMeeting_ = std::move(meeting);
    waitTries_ = 0;
    waitEvent_.reset();
    waitForEventWindow();
}

void VTRSignedInViewController::addInivitationToOutlook(meeting::VTRMeeting meeting) {
    if (userLeftDuringCreate()) {
        endCreateOfUserWhoLeft();
        return;
    }
    showThisView();
    // Into the window found and the body read when the create started: nothing has looked Outlook up
    // since. A paste that could not be scheduled (Outlook not in front, the event gone) is logged by the
    // window controller; its outcome may come before the call returns.
    if (!outlookWindow_->pasteMeetingIntoInvitation(meeting.getInvitationText(), meeting.getJoinLink(),
                                                    [this](bool sent) { pasteEnded(sent); })) {
        pasteEnded(false);
    }
}

void VTRSignedInViewController::onFail(const api::VTRError& error) {
    // Its requests may have failed by the sign-out itself; code 2 would sign out an account signed in
    // since, or start a sign-in the user did not ask for.
    if (userLeftDuringCreate()) {
        endCreateOfUserWhoLeft();
        return;
    }
    endCreate();
    if (error.code == api::VTRErrors::kNoResponse) {
        api_->signOut();
        api_->asyncSignIn();
        return;
    }
    showFlowAlert([this, &error] { errors_.showError(&error); });
}

void VTRSignedInViewController::onGetProUser(const std::optional<user::VTRUser>& user,
                                             const std::optional<api::VTRError>& error, bool silent) {
    popover::PopoverView* target = nullptr;
    if (user) {
        // An observer still running (a new sign-in after a failed create) stops here, its saved date left
        // as it is, instead of running on unreferenced beside the new one.
        outlookObserver_ = makeObserver_();
        outlookObserver_->setApi(api_);
        outlookObserver_->start();
        target = host_.signedInViewController();
    } else {
        if (!silent) {
            errors_.showError(error ? &*error : nullptr);
        }
        stopThreadAndDoSaveLastPollDate(false);
        api_->signOut();
        target = host_.startupView();
    }
    host_.setCurrentAndFuturePopoverView(target);
}

void VTRSignedInViewController::stopThreadAndDoSaveLastPollDate(bool save) {
    if (outlookObserver_ != nullptr) {
        outlookObserver_->cancel(save);
        outlookObserver_.reset();
    }
}

void VTRSignedInViewController::startProgress() {
    createUser_ = api_->vantorUser();
    addMeetingInProgress_ = true;
    view_->setButtonState(true);
    view_->setProgressShown(true);
}

void VTRSignedInViewController::stopProgress() {
    createUser_.reset();
    addMeetingInProgress_ = false;
    view_->setButtonState(false);
    view_->setProgressShown(false);
}

bool VTRSignedInViewController::containsMeeting(const outlook::VTROutlookEvent& event) const {
    const auto holds = [](const std::optional<std::string>& text, const std::string& prefix) {
        return text && text->find(prefix) != std::string::npos;
    };
    for (const std::string* prefix : {&webHostPrefix_, &globalWebHostPrefix_, &shortLinkPrefix_}) {
        if (holds(event.plainTextBody(), *prefix) || holds(event.location(), *prefix)) {
            return true;
        }
    }
    return false;
}

std::string VTRSignedInViewController::createMeetingButtonTitle() const {
    return view_->buttonTitle();
}

bool VTRSignedInViewController::isCreateMeetingButtonEnabled() const {
    return view_->isButtonEnabled();
}

void VTRSignedInViewController::performCreateMeetingClick() {
    view_->performClick();
}

void VTRSignedInViewController::viewDidLoad() {
    createMeetingAgent_ = api_->getCreateMeetingAgent();
    createMeetingAgent_->setOnFail([this](const api::VTRError& error) { onFail(error); });
    // The settings request after the create answer could start a sign-in of its own.
    createMeetingAgent_->setStillWanted([this] { return !userLeftDuringCreate(); });
    createMeetingAgent_->setOnAbandoned([this] { endCreateOfUserWhoLeft(); });
}

void VTRSignedInViewController::sendCreate(
    const outlook::VTROutlookEventPtr& event,
    void (VTRSignedInViewController::*onSuccess)(meeting::VTRMeeting)) {
    createMeetingAgent_->setOnSuccess(
        [this, onSuccess](meeting::VTRMeeting meeting) { (this->*onSuccess)(std::move(meeting)); });
    // Before the start: a request the agent refuses fails at once.
    startProgress();
    createMeetingAgent_->startCreateMeetingCall(event);
}

void VTRSignedInViewController::refreshEventWindow() {
    const bool found =
        outlookWindow_->isAccessibilityAPIEnabled() && outlookWindow_->findOutlookEventWindow();
    if (found) {
        const outlook::VTROutlookEventPtr event = outlookWindow_->readEventDetails();
        showEventWindow(event != nullptr && containsMeeting(*event));
    } else {
        view_->setButtonEnabled(true);
        view_->setButtonTitle(kScheduleMeetingTitle);
        view_->setLabelHidden(true);
    }
}

void VTRSignedInViewController::pasteEnded(bool sent) {
    if (sent) {
        // The event holds the meeting now, though Outlook shows it only once it has handled the key
        // press: a read now would find it without, and offer a second meeting.
        showEventWindow(true);
    } else {
        // The event is as it was, or gone: the view shows what is open now.
        refreshEventWindow();
    }
    // The view shows the create's outcome: no refresh is left for its end.
    refreshWhenCreateEnds_ = false;
    endCreate();
}

void VTRSignedInViewController::endCreate() {
    stopProgress();
    if (std::exchange(refreshWhenCreateEnds_, false)) {
        refreshEventWindow();
    }
}

void VTRSignedInViewController::showEventWindow(bool hasMeeting) {
    view_->setLabelText(hasMeeting ? kHasMeetingLabel : kEventOpenLabel);
    view_->setButtonEnabled(!hasMeeting);
    view_->setButtonTitle(kAddMeetingTitle);
    view_->setLabelHidden(false);
}

void VTRSignedInViewController::showFlowAlert(const std::function<void()>& show) {
    // An alert inside another leaves the guard on for the outer one.
    const bool outer = flowAlertOpen_;
    flowAlertOpen_ = true;
    show();
    flowAlertOpen_ = outer;
}

void VTRSignedInViewController::showThisView() {
    host_.setCurrentAndFuturePopoverView(host_.signedInViewController());
}

void VTRSignedInViewController::waitForEventWindow() {
    waitTimer_ = 0;
    if (userLeftDuringCreate()) {
        endNewEventWaits();
        return;
    }
    if (outlookWindow_->findNewOutlookEventWindow(waitOpenBefore_) || waitTries_ >= kWaitPauses) {
        waitTries_ = 0;
        waitForEventContent();
        return;
    }
    AppLog::line("Wait until event window has finished loading");
    ++waitTries_;
    waitTimer_ = mainLoop_.startTimer(kWaitInterval, {}, false, [this] { waitForEventWindow(); });
}

void VTRSignedInViewController::waitForEventContent() {
    waitTimer_ = 0;
    if (userLeftDuringCreate() || (waitEvent_ != nullptr && waitEvent_->isValid()) ||
        waitTries_ >= kWaitPauses) {
        endNewEventWaits();
        return;
    }
    AppLog::line("Wait until event window UI has finished loading");
    ++waitTries_;
    waitTimer_ = mainLoop_.startTimer(kWaitInterval, {}, false, [this] {
        waitEvent_ = outlookWindow_->readEventDetails();
        waitForEventContent();
    });
}

void VTRSignedInViewController::endNewEventWaits() {
    meeting::VTRMeeting meeting = std::move(*waitingMeeting_);
    const bool eventCame = waitEvent_ != nullptr && waitEvent_->isValid();
    waitingMeeting_.reset();
    waitEvent_.reset();
    waitOpenBefore_.clear();
    if (userLeftDuringCreate()) {
        endCreateOfUserWhoLeft();
    } else if (eventCame) {
        // Into the new event's window, which the last look-up found and the last read read.
        addInivitationToOutlook(std::move(meeting));
    } else {
        endCreate();
    }
}

bool VTRSignedInViewController::userLeftDuringCreate() const {
    return !createUser_ || !(api_->vantorUser() == createUser_);
}

void VTRSignedInViewController::endCreateOfUserWhoLeft() {
    AppLog::line("Signed out while the meeting was being made: its invitation is not pasted");
    endCreate();
}

}  // namespace app::signedin
