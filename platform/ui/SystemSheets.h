#pragma once
// The system's share surfaces as recorders: the mail composer, the activity (share) sheet and the
// social compose sheet. Each is presented like any controller and shows its own Cancel and Send
// (or activity) buttons; what it was given and how it ended is recorded. Tests set availability
// and can script the outcome, which then comes as soon as the sheet has appeared.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ui/ViewController.h"

namespace ui {

// ---- mail ---------------------------------------------------------------------------------------

enum class MailComposeResult { Cancelled, Saved, Sent, Failed };

struct MailAttachment {
    std::string data;
    std::string mimeType;
    std::string fileName;
};

struct ComposedMail {
    std::vector<std::string> to, cc, bcc;
    std::string subject, body;
    bool isHTML = false;
    std::vector<MailAttachment> attachments;
    MailComposeResult result = MailComposeResult::Cancelled;
};

class MailComposeViewController;

class MailComposeViewControllerDelegate {
  public:
    virtual ~MailComposeViewControllerDelegate() = default;
    // The delegate dismisses the composer. `error` is null unless the result is Failed.
    virtual void mailComposeController_didFinishWithResult_error(MailComposeViewController&,
                                                                 MailComposeResult,
                                                                 const std::string* error) = 0;
};

class MailComposeViewController : public ViewController {
  public:
    // Whether the device has a mail account set up.
    static bool canSendMail();

    MailComposeViewController();

    void setSubject(std::string s) { mail_.subject = std::move(s); }
    void setToRecipients(std::vector<std::string> r) { mail_.to = std::move(r); }
    void setCcRecipients(std::vector<std::string> r) { mail_.cc = std::move(r); }
    void setBccRecipients(std::vector<std::string> r) { mail_.bcc = std::move(r); }
    void setMessageBody_isHTML(std::string body, bool isHTML);
    void addAttachmentData_mimeType_fileName(std::string data, std::string mimeType,
                                             std::string fileName);
    const ComposedMail& mail() const { return mail_; }

    void setMailComposeDelegate(std::weak_ptr<MailComposeViewControllerDelegate> d) {
        delegate_ = std::move(d);
    }
    std::shared_ptr<MailComposeViewControllerDelegate> mailComposeDelegate() const {
        return delegate_.lock();
    }

    // Ends composing with `result` (as the Cancel and Send buttons do): records the mail and
    // tells the delegate. Only the first call counts.
    void finish(MailComposeResult result, std::optional<std::string> error = std::nullopt);

    void loadView() override;
    void viewDidAppear(bool animated) override;

  private:
    ComposedMail mail_;
    std::weak_ptr<MailComposeViewControllerDelegate> delegate_;
    bool finished_ = false;
};

// ---- activity sheet -----------------------------------------------------------------------------

inline constexpr const char* kActivityTypeMessage = "ui.activity.Message";
inline constexpr const char* kActivityTypeMail = "ui.activity.Mail";
inline constexpr const char* kActivityTypeCopyToPasteboard = "ui.activity.CopyToPasteboard";
inline constexpr const char* kActivityTypeSaveToCameraRoll = "ui.activity.SaveToCameraRoll";
inline constexpr const char* kActivityTypePrint = "ui.activity.Print";

struct ActivityItem {
    std::string text;
    std::string url;
    Image image;
    static ActivityItem withText(std::string t) { return {std::move(t), {}, {}}; }
    static ActivityItem withURL(std::string u) { return {{}, std::move(u), {}}; }
    static ActivityItem withImage(Image i) { return {{}, {}, std::move(i)}; }
};

struct SharedActivity {
    std::vector<ActivityItem> items;
    std::string activityType;  // empty when cancelled
    bool completed = false;
};

class ActivityViewController : public ViewController {
  public:
    using Completion = std::function<void(const std::string& activityType, bool completed,
                                          const std::vector<ActivityItem>& returnedItems,
                                          const std::string* error)>;

    explicit ActivityViewController(std::vector<ActivityItem> items,
                                    std::vector<std::string> applicationActivities = {});

    const std::vector<ActivityItem>& activityItems() const { return items_; }
    const std::vector<std::string>& excludedActivityTypes() const { return excluded_; }
    void setExcludedActivityTypes(std::vector<std::string> e) { excluded_ = std::move(e); }
    // The system's activities without the excluded ones, then the app's own.
    std::vector<std::string> availableActivityTypes() const;
    void setCompletionWithItemsHandler(Completion c) { completion_ = std::move(c); }

    // Performs `activityType` (empty: cancel) as a tap would: records, dismisses itself, then
    // calls the completion. Only the first call counts.
    void finish(const std::string& activityType, bool completed);

    void loadView() override;
    void viewDidAppear(bool animated) override;

  private:
    std::vector<ActivityItem> items_;
    std::vector<std::string> applicationActivities_, excluded_;
    Completion completion_;
    bool finished_ = false;
};

// ---- social compose sheet -----------------------------------------------------------------------

inline constexpr const char* kServiceTypeFacebook = "social.facebook";
inline constexpr const char* kServiceTypeTwitter = "social.twitter";
inline constexpr const char* kServiceTypeSinaWeibo = "social.sinaweibo";
inline constexpr const char* kServiceTypeTencentWeibo = "social.tencentweibo";

enum class ComposeResult { Cancelled, Done };

struct SocialPost {
    std::string serviceType;
    std::string text;
    std::vector<Image> images;
    std::vector<std::string> urls;
    ComposeResult result = ComposeResult::Cancelled;
};

class ComposeViewController : public ViewController {
  public:
    static bool isAvailableForServiceType(const std::string& serviceType);
    static std::shared_ptr<ComposeViewController> composeViewControllerForServiceType(
        const std::string& serviceType);

    explicit ComposeViewController(std::string serviceType);

    const std::string& serviceType() const { return post_.serviceType; }
    bool setInitialText(std::string text);
    bool addImage(Image image);
    bool addURL(std::string url);
    void removeAllImages() { post_.images.clear(); }
    void removeAllURLs() { post_.urls.clear(); }
    const SocialPost& post() const { return post_; }
    void setCompletionHandler(std::function<void(ComposeResult)> c) { completion_ = std::move(c); }

    // Posts (Done) or cancels as the buttons do: records, dismisses itself, then the completion.
    void finish(ComposeResult result);

    void loadView() override;
    void viewDidAppear(bool animated) override;

  private:
    SocialPost post_;
    std::function<void(ComposeResult)> completion_;
    bool finished_ = false;
};

// ---- the device's accounts and the record
// --------------------------------------------------------

class SystemSheets {
  public:
    static SystemSheets& shared();
    SystemSheets() { reset(); }  // made by the environment

    bool canSendMail() const;
    void setCanSendMail(bool can);
    // Every composer presented from now on ends by itself with this result (none: waits for
    // its buttons).
    void scriptMailResult(std::optional<MailComposeResult> result,
                          std::optional<std::string> error = std::nullopt);
    std::vector<ComposedMail> mails() const;

    void scriptActivityResult(std::optional<std::string> activityType, bool completed = true);
    std::vector<SharedActivity> shares() const;

    bool isSocialServiceAvailable(const std::string& type) const;
    void setSocialServiceAvailable(const std::string& type, bool available);
    void scriptSocialResult(std::optional<ComposeResult> result);
    std::vector<SocialPost> posts() const;

    // Mail set up, no social accounts, nothing scripted or recorded.
    void reset();

  private:
    friend class MailComposeViewController;
    friend class ActivityViewController;
    friend class ComposeViewController;

    mutable std::mutex mutex_;
    bool canSendMail_ = true;
    std::optional<MailComposeResult> mailScript_;
    std::optional<std::string> mailError_;
    std::vector<ComposedMail> mails_;
    std::optional<std::string> activityScript_;
    bool activityCompleted_ = true;
    std::vector<SharedActivity> shares_;
    std::set<std::string> social_;
    std::optional<ComposeResult> socialScript_;
    std::vector<SocialPost> posts_;
};

}  // namespace ui
