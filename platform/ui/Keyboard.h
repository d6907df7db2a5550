#pragma once
// The on-screen keyboard of the simulated device: it shows while a text input is the first
// responder and posts the keyboard notifications with its frames. Text inputs take typed text
// through the TextInput interface (the Tester types through it).
#include <cstdint>
#include <string>

#include "os/Timer.h"
#include "ui/Types.h"

namespace ui {

inline constexpr const char* kKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline constexpr const char* kKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
inline constexpr const char* kKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline constexpr const char* kKeyboardDidHideNotification = "UIKeyboardDidHideNotification";
inline constexpr const char* kKeyboardWillChangeFrameNotification =
    "UIKeyboardWillChangeFrameNotification";
inline constexpr const char* kKeyboardDidChangeFrameNotification =
    "UIKeyboardDidChangeFrameNotification";
// User-info keys: frames as {"x", "y", "width", "height"} in screen coordinates, the duration in
// seconds, the curve as a number.
inline constexpr const char* kKeyboardFrameBeginUserInfoKey = "UIKeyboardFrameBeginUserInfoKey";
inline constexpr const char* kKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
inline constexpr const char* kKeyboardAnimationDurationUserInfoKey =
    "UIKeyboardAnimationDurationUserInfoKey";
inline constexpr const char* kKeyboardAnimationCurveUserInfoKey =
    "UIKeyboardAnimationCurveUserInfoKey";

enum class KeyboardType {
    Default,
    ASCIICapable,
    NumbersAndPunctuation,
    URL,
    NumberPad,
    PhonePad,
    EmailAddress,
    DecimalPad
};
enum class ReturnKeyType { Default, Go, Next, Search, Send, Done };
enum class TextAutocapitalizationType { None, Words, Sentences, AllCharacters };

// Keyboard input into the first responder.
class TextInput {
  public:
    virtual ~TextInput() = default;
    // "\n" is the return key.
    virtual void insertText(const std::string& text) = 0;
    virtual void deleteBackward() = 0;
    virtual bool hasText() const = 0;
    // Stops editing without asking the delegate (the input is leaving its window).
    virtual void finishEditing() = 0;
};

// A byte range of UTF-8 text.
struct TextRange {
    size_t location = 0, length = 0;
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

class Keyboard {
  public:
    static Keyboard& shared();
    Keyboard() = default;  // made by the environment
    static constexpr double kAnimationDuration = 0.25;

    bool isVisible() const { return owner_ != nullptr; }
    // Where it is (below the screen while hidden).
    Rect frame() const;
    double height() const;

    // Internal, for text inputs: `input` is about to become the first responder (so that the
    // one it replaces does not hide the keyboard), became it, stopped being it.
    void handOver(const void* input) { handingTo_ = input; }
    void inputBegan(const void* input);
    void inputEnded(const void* input);

  private:
    void post(const char* name, const Rect& from, const Rect& to);
    Rect shownFrame() const;
    Rect hiddenFrame() const;

    const void* owner_ = nullptr;
    const void* handingTo_ = nullptr;
    uint64_t generation_ = 0;
    // The end of the show or hide animation; it ends with the keyboard.
    os::TimerSlot animationEnd_;
};

}  // namespace ui
