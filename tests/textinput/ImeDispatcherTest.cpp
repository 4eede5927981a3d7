// The input-method dispatcher: who may attach, what each side hears and in
// which order, and what the keyboard notifications reach.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/IMEDispatcher.h"

namespace {

using ge::IMEDelegate;
using ge::IMEDispatcher;
using ge::KeyboardNotificationInfo;

// Writes every call it gets to a shared log as "<name>.<call>;".
class Probe : public IMEDelegate {
public:
    // The log is borrowed and must outlive the probe, so the tests declare the string first.
    // Constructing a delegate also registers it with the dispatcher; the tests rely on this and
    // attach without calling addDelegate().
    Probe(std::string name, std::string* log) : _name(std::move(name)), _log(log) {}
    bool canAttach = true;
    bool canDetach = true;
    std::string typed;

    // The comma operator writes the entry before yielding the answer, so a refusal shows in the
    // log as well.
    bool canAttachWithIME() override { return note("canAttach"), canAttach; }
    bool canDetachWithIME() override { return note("canDetach"), canDetach; }
    void didAttachWithIME() override { note("didAttach"); }
    void didDetachWithIME() override { note("didDetach"); }
    // Takes exactly length bytes and goes to typed rather than the log, so text and call order are
    // checked apart.
    void insertText(const char* text, size_t length) override { typed.append(text, length); }
    void deleteBackward() override { note("delete"); }
    void keyboardWillShow(KeyboardNotificationInfo&) override { note("willShow"); }
    void keyboardDidShow(KeyboardNotificationInfo&) override { note("didShow"); }
    void keyboardWillHide(KeyboardNotificationInfo&) override { note("willHide"); }
    void keyboardDidHide(KeyboardNotificationInfo&) override { note("didHide"); }

private:
    void note(const char* what) { *_log += _name + "." + what + ";"; }
    std::string _name;
    std::string* _log;
};

// A delegate that overrides nothing.
class Plain : public IMEDelegate {};

// One dispatcher serves the whole process, so a test must not leave a delegate attached; the
// probes are locals, and their destruction clears the attachment.
IMEDispatcher* ime() { return IMEDispatcher::getInstance(); }

TEST(ImeDispatcher, AttachVetoMatrix) {
    // B asks to attach while `attached` holds the keyboard (or nobody does).
    struct Case {
        const char* attached;  // "", "A" or "B"
        bool holderCanDetach;
        bool bCanAttach;
        bool result;
        const char* holderAfter;
        const char* log;
    };
    // The holder is asked first, and its refusal ends the attempt before B hears anything:
    // "A.canDetach;" is then the whole log. The did-callbacks run only once both have agreed, so
    // after any refusal the holder is still attached and has no didDetach to undo.
    const Case cases[] = {
        {"", true, true, true, "B", "B.canAttach;B.didAttach;"},
        {"", true, false, false, "", "B.canAttach;"},
        {"A", true, true, true, "B", "A.canDetach;B.canAttach;A.didDetach;B.didAttach;"},
        {"A", false, true, false, "A", "A.canDetach;"},
        {"A", true, false, false, "A", "A.canDetach;B.canAttach;"},
        {"A", false, false, false, "A", "A.canDetach;"},
        // Re-attaching the attached delegate asks both questions and runs
        // both did-callbacks.
        {"B", true, true, true, "B", "B.canDetach;B.canAttach;B.didDetach;B.didAttach;"},
        {"B", false, true, false, "B", "B.canDetach;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("holder '") + c.attached + "' canDetach " + std::to_string(c.holderCanDetach) +
                     " canAttach " + std::to_string(c.bCanAttach));
        std::string log;
        // New probes for each row; their destruction at the end of the row frees the keyboard for
        // the next.
        Probe a("A", &log), b("B", &log);
        Probe* holder = nullptr;
        if (std::string(c.attached) == "A") holder = &a;
        if (std::string(c.attached) == "B") holder = &b;
        if (holder) {
            ASSERT_TRUE(holder->attachWithIME());
        }
        // Drops the entries of the setup attach. The flags are set only afterwards because the
        // holder has to attach successfully first, and in the "B" rows holder and b are the same
        // object.
        log.clear();
        if (holder) holder->canDetach = c.holderCanDetach;
        b.canAttach = c.bCanAttach;

        EXPECT_EQ(b.attachWithIME(), c.result);
        EXPECT_EQ(log, c.log);
        const std::string after = c.holderAfter;
        IMEDelegate* expected = after == "A" ? static_cast<IMEDelegate*>(&a)
                                : after == "B" ? static_cast<IMEDelegate*>(&b)
                                               : nullptr;
        EXPECT_EQ(ime()->getAttachedDelegate(), expected);
        a.canDetach = b.canDetach = true;
    }
    // The last row ends with B attached, so this also shows that destroying the probe released it.
    EXPECT_EQ(ime()->getAttachedDelegate(), nullptr);
}

TEST(ImeDispatcher, DetachOnlyTheAttachedDelegateThatAgrees) {
    std::string log;
    Probe a("A", &log), b("B", &log);
    ASSERT_TRUE(a.attachWithIME());
    log.clear();
    // A delegate that does not hold the keyboard is turned down without being asked, hence the
    // empty log.
    EXPECT_FALSE(b.detachWithIME());  // registered but not attached
    EXPECT_EQ(log, "");
    a.canDetach = false;
    EXPECT_FALSE(a.detachWithIME());
    EXPECT_EQ(ime()->getAttachedDelegate(), &a);
    a.canDetach = true;
    log.clear();
    EXPECT_TRUE(a.detachWithIME());
    EXPECT_EQ(log, "A.canDetach;A.didDetach;");
    EXPECT_EQ(ime()->getAttachedDelegate(), nullptr);
    EXPECT_FALSE(ime()->detachDelegateWithIME(nullptr));
    EXPECT_FALSE(ime()->attachDelegateWithIME(nullptr));
}

TEST(ImeDispatcher, DelegateOverridingNothingNeverAttaches) {
    Plain plain;
    // The base class's own answer to canAttachWithIME() is no, so a delegate has to override it to
    // receive text.
    EXPECT_FALSE(plain.attachWithIME());
    EXPECT_EQ(ime()->getAttachedDelegate(), nullptr);
    EXPECT_EQ(plain.getContentText(), "");
}

TEST(ImeDispatcher, TextReachesOnlyTheAttachedDelegate) {
    std::string log;
    Probe a("A", &log), b("B", &log);
    ime()->dispatchInsertText("x", 1);  // nothing attached
    ASSERT_TRUE(a.attachWithIME());
    // The length counts, not the terminator: two bytes of "hello" arrive as "he". A zero length or
    // a null pointer adds nothing, and the null must be stopped before the probe, whose append()
    // could not take it.
    ime()->dispatchInsertText("hello", 2);
    ime()->dispatchInsertText("zzz", 0);
    ime()->dispatchInsertText(nullptr, 3);
    EXPECT_EQ(a.typed, "he");
    EXPECT_EQ(b.typed, "");
    log.clear();
    ime()->dispatchDeleteBackward();
    EXPECT_EQ(log, "A.delete;");
}

TEST(ImeDispatcher, NotificationsReachEveryDelegateOnceNewestFirst) {
    std::string log;
    Probe a("A", &log), b("B", &log);
    // Adding A again neither doubles its entry nor moves it: B, constructed later, still comes
    // first below. Being attached gives A no precedence, and B is told although it is not
    // attached.
    ime()->addDelegate(&a);  // already registered: still one entry
    ime()->addDelegate(nullptr);
    ASSERT_TRUE(a.attachWithIME());
    log.clear();
    KeyboardNotificationInfo info;
    ime()->dispatchKeyboardWillShow(info);
    ime()->dispatchKeyboardDidShow(info);
    ime()->dispatchKeyboardWillHide(info);
    ime()->dispatchKeyboardDidHide(info);
    EXPECT_EQ(log, "B.willShow;A.willShow;B.didShow;A.didShow;B.willHide;A.willHide;B.didHide;A.didHide;");
}

TEST(ImeDispatcher, DestroyingTheAttachedDelegateClearsTheAttachment) {
    std::string log;
    auto a = std::make_unique<Probe>("A", &log);
    ASSERT_TRUE(a->attachWithIME());
    // The delegate has to leave both the attachment and the list of registered delegates. The two
    // dispatches below go through one each, and either would call into a destroyed object if it
    // had stayed.
    a.reset();
    EXPECT_EQ(ime()->getAttachedDelegate(), nullptr);
    log.clear();
    ime()->dispatchDeleteBackward();
    KeyboardNotificationInfo info;
    ime()->dispatchKeyboardWillShow(info);
    EXPECT_EQ(log, "");
}

TEST(ImeDispatcher, RemovingTheAttachedDelegateCallsNothingOnIt) {
    std::string log;
    Probe a("A", &log);
    ASSERT_TRUE(a.attachWithIME());
    log.clear();
    // Removal is not a detach: A is neither asked through canDetach nor told through didDetach,
    // yet the attachment is cleared. Attaching again then fails until the delegate is registered
    // once more.
    ime()->removeDelegate(&a);
    EXPECT_EQ(log, "");
    EXPECT_EQ(ime()->getAttachedDelegate(), nullptr);
    EXPECT_FALSE(a.attachWithIME());  // no longer registered
    ime()->addDelegate(&a);
}

}  // namespace
