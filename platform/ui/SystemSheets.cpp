/*
 * Shows mail, sharing and social sheets that send nothing and instead record what they were given
 * and how they ended. Each controller builds a SheetView from its own data in loadView, and both
 * its buttons and a scripted outcome lead to that controller's finish. finish runs once: it
 * appends the record to the shared SystemSheets under its mutex, then reports back with the lock
 * released. viewDidAppear looks for a script and, if there is one, posts the call to finish on the
 * main run loop. Availability, scripts and records live in SystemSheets, while each controller
 * keeps its own content and finished_ flag.
 */
#include "ui/SystemSheets.h"

#include <algorithm>

#include "os/EnvironmentSlot.h"
#include "os/RunLoop.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/Screen.h"

namespace ui {

namespace {

std::string join(const std::vector<std::string>& v) {
    std::string out;
    // The separator depends on what is already in out, not on the position: {"a", "b"} gives "a,
    // b", while {"", "a"} gives just "a".
    for (auto& s : v) out += (out.empty() ? "" : ", ") + s;
    return out;
}

// A plain sheet: a bar with a title and up to two buttons, then lines of text or a column of
// buttons.
class SheetView : public View {
  public:
    SheetView(const std::string& title, const std::string& left, std::function<void()> onLeft,
              const std::string& right, std::function<void()> onRight)
        : View(Screen::main().bounds()) {
        setBackgroundColor(Color::white());
        bar_ = std::make_shared<View>();
        bar_->setBackgroundColor(Color::white(0.97));
        addSubview(bar_);
        title_ = std::make_shared<Label>();
        title_->setText(title);
        title_->setFont(Font::boldSystemFont(17));
        title_->setTextAlignment(TextAlignment::Center);
        bar_->addSubview(title_);
        // makeButton adds the button to bar_, so the bar has to exist by now. An empty title
        // leaves the pointer null and drops its callback.
        left_ = makeButton(left, std::move(onLeft), false);
        right_ = makeButton(right, std::move(onRight), true);
    }
    void addLine(const std::string& text) {
        auto l = std::make_shared<Label>();
        l->setText(text);
        l->setNumberOfLines(0);
        l->setFont(Font::systemFont(15));
        addSubview(l);
        rows_.push_back(l);
    }
    void addChoice(const std::string& title, std::function<void()> onTap) {
        auto b = std::make_shared<Button>(Button::Type::System);
        b->setTitle(title);
        b->titleLabel()->setFont(Font::systemFont(17));
        b->addAction([onTap](Control&, const Event*) { onTap(); }, ControlEvent::TouchUpInside);
        addSubview(b);
        rows_.push_back(b);
    }
    void layoutSubviews() override {
        Rect b = bounds();
        double top = safeAreaInsets().top;
        // The bar also covers the top safe area, and its contents sit in the 44 below that. At a
        // width of 320 the title spans 90 to 230 and the right button 232 to 312, so they do not
        // overlap.
        bar_->setFrame({0, 0, b.width(), top + 44});
        title_->setFrame({90, top, std::max(0.0, b.width() - 180), 44});
        if (left_) left_->setFrame({8, top, 80, 44});
        if (right_) right_->setFrame({b.width() - 88, top, 80, 44});
        double y = top + 44 + 12;
        for (auto& r : rows_) {
            double h = 44;
            // A label may wrap, so its height is measured at the row width with practically no
            // height limit, plus 8 of padding. Buttons fail the cast and keep 44.
            if (auto l = std::dynamic_pointer_cast<Label>(r))
                h = l->sizeThatFits({b.width() - 32, 1e6}).height + 8;
            r->setFrame({16, y, b.width() - 32, h});
            y += h + 4;
        }
    }

  private:
    std::shared_ptr<Button> makeButton(const std::string& title, std::function<void()> onTap,
                                       bool bold) {
        // Null stands for no button; layoutSubviews tests for it before placing either side.
        if (title.empty()) return nullptr;
        auto b = std::make_shared<Button>(Button::Type::System);
        b->setTitle(title);
        b->titleLabel()->setFont(bold ? Font::boldSystemFont(17) : Font::systemFont(17));
        b->addAction([onTap](Control&, const Event*) { onTap(); }, ControlEvent::TouchUpInside);
        bar_->addSubview(b);
        return b;
    }

    std::shared_ptr<View> bar_;
    std::shared_ptr<Label> title_;
    std::shared_ptr<Button> left_, right_;
    std::vector<std::shared_ptr<View>> rows_;
};

// Wraps a call on a controller without keeping the controller alive. The controller holds its
// sheet, the sheet its buttons and the buttons these closures, so a strong pointer here would form
// a cycle that is never freed. While f runs, the locked pointer keeps the controller in existence.
template <typename T>
std::function<void()> weakCall(const std::shared_ptr<T>& self, std::function<void(T&)> f) {
    std::weak_ptr<T> weak = self;
    return [weak, f] {
        if (auto s = weak.lock()) f(*s);
    };
}

}  // namespace

// ---- SystemSheets -------------------------------------------------------------------------------

SystemSheets& SystemSheets::shared() {
    return os::shared<SystemSheets>();
}

// mutex_ is not recursive: a method that holds it must not call another locking method of this
// class, which is why reset assigns the fields directly.
bool SystemSheets::canSendMail() const {
    std::lock_guard lock(mutex_);
    return canSendMail_;
}
void SystemSheets::setCanSendMail(bool can) {
    std::lock_guard lock(mutex_);
    canSendMail_ = can;
}
// Both values are replaced together, so leaving out the error clears an earlier one. The error
// reaches the delegate only with a Failed result, as finish drops it otherwise.
void SystemSheets::scriptMailResult(std::optional<MailComposeResult> result,
                                    std::optional<std::string> error) {
    std::lock_guard lock(mutex_);
    mailScript_ = result;
    mailError_ = std::move(error);
}
// Returns a copy made under the lock, so the caller can go through it while further sheets are
// being recorded.
std::vector<ComposedMail> SystemSheets::mails() const {
    std::lock_guard lock(mutex_);
    return mails_;
}
// No value means the sheet waits for its buttons. An empty string is still a script and ends the
// sheet with an empty activity type.
void SystemSheets::scriptActivityResult(std::optional<std::string> activityType, bool completed) {
    std::lock_guard lock(mutex_);
    activityScript_ = std::move(activityType);
    activityCompleted_ = completed;
}
std::vector<SharedActivity> SystemSheets::shares() const {
    std::lock_guard lock(mutex_);
    return shares_;
}
bool SystemSheets::isSocialServiceAvailable(const std::string& type) const {
    std::lock_guard lock(mutex_);
    return social_.count(type) > 0;
}
void SystemSheets::setSocialServiceAvailable(const std::string& type, bool available) {
    std::lock_guard lock(mutex_);
    if (available)
        social_.insert(type);
    else
        social_.erase(type);
}
void SystemSheets::scriptSocialResult(std::optional<ComposeResult> result) {
    std::lock_guard lock(mutex_);
    socialScript_ = result;
}
std::vector<SocialPost> SystemSheets::posts() const {
    std::lock_guard lock(mutex_);
    return posts_;
}
// The constructor runs this too, so the starting state and the state after a reset are the same. A
// new field needs its default here as well.
void SystemSheets::reset() {
    std::lock_guard lock(mutex_);
    canSendMail_ = true;
    mailScript_.reset();
    mailError_.reset();
    mails_.clear();
    activityScript_.reset();
    activityCompleted_ = true;
    shares_.clear();
    social_.clear();
    socialScript_.reset();
    posts_.clear();
}

// ---- MailComposeViewController ------------------------------------------------------------------

bool MailComposeViewController::canSendMail() {
    return SystemSheets::shared().canSendMail();
}

MailComposeViewController::MailComposeViewController() {
    setModalPresentationStyle(ModalPresentationStyle::PageSheet);
}

void MailComposeViewController::setMessageBody_isHTML(std::string body, bool isHTML) {
    mail_.body = std::move(body);
    mail_.isHTML = isHTML;
}

void MailComposeViewController::addAttachmentData_mimeType_fileName(std::string data,
                                                                    std::string mimeType,
                                                                    std::string fileName) {
    mail_.attachments.push_back({std::move(data), std::move(mimeType), std::move(fileName)});
}

// The lines are a snapshot of mail_ at load time. Setters called later still change what finish
// records, but not what the sheet shows. shared_from_this needs the controller to be owned by a
// shared_ptr already.
void MailComposeViewController::loadView() {
    auto self = std::static_pointer_cast<MailComposeViewController>(shared_from_this());
    auto v = std::make_shared<SheetView>(
        mail_.subject.empty() ? "New Message" : mail_.subject, "Cancel",
        weakCall<MailComposeViewController>(
            self, [](auto& c) { c.finish(MailComposeResult::Cancelled); }),
        "Send", weakCall<MailComposeViewController>(self, [](auto& c) {
            c.finish(MailComposeResult::Sent);
        }));
    v->addLine("To: " + join(mail_.to));
    if (!mail_.cc.empty()) v->addLine("Cc: " + join(mail_.cc));
    v->addLine("Subject: " + mail_.subject);
    v->addLine(mail_.body);
    for (auto& a : mail_.attachments) v->addLine("Attachment: " + a.fileName);
    setView(v);
}

// Copies the script out under the lock, then posts the ending rather than calling finish here, so
// the delegate is not called from inside the appearance callback. If the sheet appears again
// another ending is posted, and finished_ makes finish ignore it.
void MailComposeViewController::viewDidAppear(bool) {
    std::optional<MailComposeResult> script;
    std::optional<std::string> error;
    {
        auto& s = SystemSheets::shared();
        std::lock_guard lock(s.mutex_);
        script = s.mailScript_;
        error = s.mailError_;
    }
    if (!script) return;
    // The composer may be gone before the posted task runs. The lock then gives null, the cast
    // keeps it null and nothing happens.
    std::weak_ptr<ViewController> weak = weak_from_this();
    os::RunLoop::main().post([weak, script, error] {
        if (auto c = std::static_pointer_cast<MailComposeViewController>(weak.lock()))
            c->finish(*script, error);
    });
}

void MailComposeViewController::finish(MailComposeResult result, std::optional<std::string> error) {
    if (finished_) return;
    // Set before the delegate is called, so a second tap or a finish made from within the callback
    // returns at once and the mail is recorded a single time.
    finished_ = true;
    mail_.result = result;
    {
        auto& s = SystemSheets::shared();
        std::lock_guard lock(s.mutex_);
        s.mails_.push_back(mail_);
    }
    // The delegate is expected to dismiss the composer, which may release the last other
    // reference; this one keeps *this valid until the call returns.
    auto keep = shared_from_this();
    if (result != MailComposeResult::Failed) error.reset();
    // The error pointer refers to this function's own parameter, so the delegate must copy the
    // text if it needs it after returning.
    if (auto d = mailComposeDelegate())
        d->mailComposeController_didFinishWithResult_error(*this, result,
                                                           error ? &*error : nullptr);
}

// ---- ActivityViewController ---------------------------------------------------------------------

ActivityViewController::ActivityViewController(std::vector<ActivityItem> items,
                                               std::vector<std::string> applicationActivities)
    : items_(std::move(items)), applicationActivities_(std::move(applicationActivities)) {
    setModalPresentationStyle(ModalPresentationStyle::PageSheet);
}

// Exclusion applies to the built-in types only; the app's own are appended unfiltered and in the
// order given. loadView makes one button per entry, in this order.
std::vector<std::string> ActivityViewController::availableActivityTypes() const {
    std::vector<std::string> out;
    for (const char* t : {kActivityTypeMessage, kActivityTypeMail, kActivityTypeCopyToPasteboard,
                          kActivityTypeSaveToCameraRoll, kActivityTypePrint})
        if (std::find(excluded_.begin(), excluded_.end(), t) == excluded_.end()) out.push_back(t);
    out.insert(out.end(), applicationActivities_.begin(), applicationActivities_.end());
    return out;
}

void ActivityViewController::loadView() {
    auto self = std::static_pointer_cast<ActivityViewController>(shared_from_this());
    auto v = std::make_shared<SheetView>(
        "Share", "Cancel",
        weakCall<ActivityViewController>(self, [](auto& c) { c.finish({}, false); }), "", nullptr);
    for (auto& type : availableActivityTypes()) {
        // Shows the part after the last dot: "ui.activity.Mail" becomes "Mail". Without a dot,
        // rfind returns npos, adding 1 wraps to 0 and the whole string is shown.
        std::string shown = type.substr(type.rfind('.') + 1);
        v->addChoice(shown, weakCall<ActivityViewController>(
                                self, [type](auto& c) { c.finish(type, true); }));
    }
    setView(v);
}

// Type and completed flag are read under one lock, so they belong to the same script. The ending
// is posted and held weakly, as in the mail composer.
void ActivityViewController::viewDidAppear(bool) {
    std::optional<std::string> script;
    bool completed = true;
    {
        auto& s = SystemSheets::shared();
        std::lock_guard lock(s.mutex_);
        script = s.activityScript_;
        completed = s.activityCompleted_;
    }
    if (!script) return;
    std::weak_ptr<ViewController> weak = weak_from_this();
    os::RunLoop::main().post([weak, script, completed] {
        if (auto c = std::static_pointer_cast<ActivityViewController>(weak.lock()))
            c->finish(*script, completed);
    });
}

void ActivityViewController::finish(const std::string& activityType, bool completed) {
    if (finished_) return;
    finished_ = true;
    {
        auto& s = SystemSheets::shared();
        std::lock_guard lock(s.mutex_);
        s.shares_.push_back({items_, activityType, completed});
    }
    // done holds the controller strongly, so it outlives its own dismissal and completion_ can
    // still be called afterwards.
    auto self = shared_from_this();
    auto done = [self, activityType, completed] {
        auto& c = static_cast<ActivityViewController&>(*self);
        if (c.completion_) c.completion_(activityType, completed, {}, nullptr);
    };
    // When presented, the completion is handed to the dismissal to run. Without a presenter there
    // is nothing to dismiss, so it is called directly and the caller still gets its answer.
    if (presentingViewController())
        dismissViewControllerAnimated(true, done);
    else
        done();
}

// ---- ComposeViewController ----------------------------------------------------------------------

bool ComposeViewController::isAvailableForServiceType(const std::string& serviceType) {
    return SystemSheets::shared().isSocialServiceAvailable(serviceType);
}

// Makes a controller for whatever type is given and does not check availability; the caller asks
// isAvailableForServiceType first.
std::shared_ptr<ComposeViewController> ComposeViewController::composeViewControllerForServiceType(
    const std::string& serviceType) {
    return std::make_shared<ComposeViewController>(serviceType);
}

ComposeViewController::ComposeViewController(std::string serviceType) {
    post_.serviceType = std::move(serviceType);
    setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
}

bool ComposeViewController::setInitialText(std::string text) {
    if (isViewLoaded()) return false;  // only before it shows
    post_.text = std::move(text);
    return true;
}

// loadView builds its lines from post_ once, so an image added later would be recorded but not
// shown. False tells the caller that it was refused, for that reason or because the image is null.
bool ComposeViewController::addImage(Image image) {
    if (isViewLoaded() || !image) return false;
    post_.images.push_back(std::move(image));
    return true;
}

bool ComposeViewController::addURL(std::string url) {
    if (isViewLoaded() || url.empty()) return false;
    post_.urls.push_back(std::move(url));
    return true;
}

// The title is the service type after its last dot, or the whole string if it has none. Images
// appear only as a count, so two of them give the line "2 image(s)".
void ComposeViewController::loadView() {
    auto self = std::static_pointer_cast<ComposeViewController>(shared_from_this());
    auto v = std::make_shared<SheetView>(
        post_.serviceType.substr(post_.serviceType.rfind('.') + 1), "Cancel",
        weakCall<ComposeViewController>(self, [](auto& c) { c.finish(ComposeResult::Cancelled); }),
        "Post",
        weakCall<ComposeViewController>(self, [](auto& c) { c.finish(ComposeResult::Done); }));
    v->addLine(post_.text);
    for (auto& u : post_.urls) v->addLine(u);
    if (!post_.images.empty()) v->addLine(std::to_string(post_.images.size()) + " image(s)");
    setView(v);
}

// With no script the sheet waits for its buttons. Otherwise the result is copied into the posted
// task, so changing the script afterwards does not affect a sheet that has already appeared.
void ComposeViewController::viewDidAppear(bool) {
    std::optional<ComposeResult> script;
    {
        auto& s = SystemSheets::shared();
        std::lock_guard lock(s.mutex_);
        script = s.socialScript_;
    }
    if (!script) return;
    std::weak_ptr<ViewController> weak = weak_from_this();
    os::RunLoop::main().post([weak, script] {
        if (auto c = std::static_pointer_cast<ComposeViewController>(weak.lock()))
            c->finish(*script);
    });
}

// Same order as the activity sheet: mark finished, record under the lock, release it, then dismiss
// and call completion_. The result goes into post_ before the copy is stored, so the record
// carries it.
void ComposeViewController::finish(ComposeResult result) {
    if (finished_) return;
    finished_ = true;
    post_.result = result;
    {
        auto& s = SystemSheets::shared();
        std::lock_guard lock(s.mutex_);
        s.posts_.push_back(post_);
    }
    auto self = shared_from_this();
    auto done = [self, result] {
        auto& c = static_cast<ComposeViewController&>(*self);
        if (c.completion_) c.completion_(result);
    };
    if (presentingViewController())
        dismissViewControllerAnimated(true, done);
    else
        done();
}

}  // namespace ui
