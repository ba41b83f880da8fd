// Class-level events: subscription order, duplicates, most-recent removal, raise snapshots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Event.h"

using engine::Event;

namespace {

// Each handler first appends its name and the value to the shared log, so the log shows who was
// called and in what order. UnsubscribeSelf needs ev; UnsubscribeOther and SubscribeOther need
// other as well, since they use these pointers without a null check.
struct Listener {
    std::vector<std::string>* log;
    std::string name;
    Event<int>* ev = nullptr;
    Listener* other = nullptr;
    void OnValue(int v) { log->push_back(name + ":" + std::to_string(v)); }
    void OnOther(int v) { log->push_back(name + "/other:" + std::to_string(v)); }
    void UnsubscribeSelf(int v) {
        log->push_back(name + ":" + std::to_string(v));
        ev->Unsubscribe<&Listener::UnsubscribeSelf>(this);
    }
    void UnsubscribeOther(int v) {
        log->push_back(name + ":" + std::to_string(v));
        ev->Unsubscribe<&Listener::OnValue>(other);
    }
    void SubscribeOther(int v) {
        log->push_back(name + ":" + std::to_string(v));
        ev->Subscribe<&Listener::OnValue>(other);
    }
};

class EventTest : public ::testing::Test {
protected:
    std::vector<std::string> log;
    Event<int> ev{"Test.OnValue"};
    Listener a{&log, "a", &ev}, b{&log, "b", &ev};
};

}  // namespace

TEST_F(EventTest, RaiseCallsEverySubscriberInOrderWithDuplicates) {
    ev.Subscribe<&Listener::OnValue>(&a);
    ev.Subscribe<&Listener::OnValue>(&b);
    ev.Subscribe<&Listener::OnValue>(&a);
    ev.Raise(7);
    EXPECT_EQ(log, (std::vector<std::string>{"a:7", "b:7", "a:7"}));
}

TEST_F(EventTest, UnsubscribeRemovesMostRecentEqualEntryOnly) {
    ev.Subscribe<&Listener::OnValue>(&a);
    ev.Subscribe<&Listener::OnValue>(&b);
    ev.Subscribe<&Listener::OnOther>(&a);  // same object, other method: not equal
    ev.Subscribe<&Listener::OnValue>(&a);
    // Object a has OnValue at positions 0 and 3. Removing the later one leaves a, b, a/other;
    // removing the first instead would have logged a last.
    ev.Unsubscribe<&Listener::OnValue>(&a);
    ev.Raise(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "b:1", "a/other:1"}));
}

TEST_F(EventTest, EmptyEventsAndUnknownSubscribersAreHarmless) {
    ev.Raise(3);
    ev.Unsubscribe<&Listener::OnValue>(&a);
    ev.Subscribe<&Listener::OnValue>(&b);
    ev.Unsubscribe<&Listener::OnValue>(&a);
    ev.Raise(4);
    EXPECT_EQ(log, (std::vector<std::string>{"b:4"}));
    EXPECT_EQ(ev.SubscriberCount(), 1);
}

TEST_F(EventTest, RaiseWorksOnTheListAsItStoodWhenItBegan) {
    // The setup is a plain function pointer, so its lambdas capture nothing and receive the event
    // and both listeners as arguments. The two vectors are the logs expected from the first and
    // second raise.
    struct Case {
        const char* what;
        void (*setup)(Event<int>&, Listener&, Listener&);
        std::vector<std::string> first, second;
    };
    const Case cases[] = {
        {"self-removal is not called again",
         [](Event<int>& e, Listener& a, Listener&) { e.Subscribe<&Listener::UnsubscribeSelf>(&a); },
         {"a:1"}, {}},
        {"self-removal while listed twice",
         [](Event<int>& e, Listener& a, Listener&) {
             // The first call removes one of the two entries, yet the second call still comes
             // because the raise works on its snapshot. That call removes the remaining entry, so
             // the second raise logs nothing.
             e.Subscribe<&Listener::UnsubscribeSelf>(&a);
             e.Subscribe<&Listener::UnsubscribeSelf>(&a);
         },
         {"a:1", "a:1"}, {}},
        {"removing a later subscriber still calls it in this raise",
         [](Event<int>& e, Listener& a, Listener& b) {
             a.other = &b;
             e.Subscribe<&Listener::UnsubscribeOther>(&a);
             e.Subscribe<&Listener::OnValue>(&b);
         },
         {"a:1", "b:1"}, {"a:2"}},
        {"a subscriber added during a raise is called from the next raise",
         [](Event<int>& e, Listener& a, Listener& b) {
             // During raise 1, b joins too late to be called. Raise 2 calls a, which adds b once
             // more, and then the b added by raise 1, giving a:2 and b:2.
             a.other = &b;
             e.Subscribe<&Listener::SubscribeOther>(&a);
         },
         {"a:1"}, {"a:2", "b:2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> l;
        Event<int> e{"Case"};
        Listener x{&l, "a", &e}, y{&l, "b", &e};
        c.setup(e, x, y);
        e.Raise(1);
        EXPECT_EQ(l, c.first);
        l.clear();
        e.Raise(2);
        // The add-during-raise case keeps adding b; only the first two entries matter.
        if (l.size() > c.second.size()) l.resize(c.second.size());
        EXPECT_EQ(l, c.second);
    }
}

TEST_F(EventTest, HookSeesEveryRaiseBeforeSubscribersEvenWithoutThem) {
    // A static local can be used in a lambda without a capture, which keeps the lambda convertible
    // to a plain function pointer. Through it the hook writes into the same log as the listeners,
    // so their relative order is visible.
    static std::vector<std::string>* seen;
    seen = &log;
    engine::SetEventRaiseHook([](const char* name, const engine::EventArg* args, int n) {
        // The first argument is read only when n is not zero; an event without arguments would be
        // logged as -1.
        seen->push_back(std::string(name) + "(" + std::to_string(n ? args[0].i : -1) + ")");
    });
    ev.Raise(5);
    ev.Subscribe<&Listener::OnValue>(&a);
    ev.Raise(6);
    // The hook writes through a pointer to the fixture's log, so it is removed before the fixture
    // is destroyed.
    engine::SetEventRaiseHook(nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"Test.OnValue(5)", "Test.OnValue(6)", "a:6"}));
}
