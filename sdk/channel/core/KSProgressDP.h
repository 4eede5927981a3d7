#pragma once
// A busy indicator: a ring of nine dots that shrink one after another, and
// a caption below it whose trailing dots cycle every 0.2 seconds. Built
// once; after dismiss its ring is gone, so each use makes a new one.
#include <optional>
#include <string>

#include "views/Clock.h"
#include "views/Controls.h"

class KSProgressDP : public platform::ui::View {
public:
    static ge::RefPtr<KSProgressDP> create(const platform::ui::Rect& frame);
    explicit KSProgressDP(const platform::ui::Rect& frame);
    ~KSProgressDP() override;

    void showWithTitle(const std::string& title);
    void show();
    void dismiss();
    // One step of the caption's dot cycle.
    void changeLable();

    std::optional<std::string> title;
    platform::ui::Label* label() const { return _label.get(); }
    platform::ui::View* dotLayer() const { return _dot.get(); }
    platform::ui::View* replayer() const { return _ring.get(); }
    bool isPulsing() const { return _pulsing; }
    bool hasTimer() const { return _timer != nullptr; }

    // The ring's replication: nine dots, each turned 2π/9 further and
    // starting 0.7/9 s later; each pulses from scale 1 to 0 over 0.7 s.
    static constexpr int kInstanceCount = 9;
    static constexpr double kPulseDuration = 0.7;

private:
    ge::RefPtr<platform::ui::View> _ring;
    ge::RefPtr<platform::ui::View> _dot;
    ge::RefPtr<platform::ui::Label> _label;
    ge::RefPtr<platform::ui::Timer> _timer;
    bool _pulsing = false;
};
