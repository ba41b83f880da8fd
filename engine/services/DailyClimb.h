#pragma once
// The daily climb as the game's buttons see it: one seed a day for everyone, on a board of its
// own, a few tries a day. The online games service is the one that offers it (none offline, nor
// with the local board alone); the host takes the day's ticket from it and plays the run in a
// session of its own.
//
// The game reads Status() to show its buttons and calls Start() when one is pressed; the answer
// (a ticket, or a refusal) comes later, on the main thread.
namespace engine {

struct DailyClimbStatus {
    bool offered = false;   // the server has told today's climb: the buttons show
    bool starting = false;  // a press is waiting for its ticket
    bool playing = false;   // this session plays a daily run
    int attempts = 0;       // tries a day
    int attemptsLeft = -1;  // today's tries left to this player; -1: not told
};

class DailyClimb {
public:
    virtual ~DailyClimb() {
        if (Slot() == this) Slot() = nullptr;
    }
    virtual DailyClimbStatus Status() const = 0;
    // Asks for a run of today's climb; nothing happens when none is offered or none is left.
    virtual void Start() = 0;

    // The one the session installed (null: no daily climb). Not owned.
    static DailyClimb* Main() { return Slot(); }
    static void SetMain(DailyClimb* climb) { Slot() = climb; }

private:
    static DailyClimb*& Slot() {
        static DailyClimb* main = nullptr;
        return main;
    }
};

}  // namespace engine
