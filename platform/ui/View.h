#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/ui/AnimationCurve.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/LayerAnimation.h"
#include "platform/Result.h"
#include "platform/ui/UserEvent.h"
#include "platform/ui/ViewAnimation.h"

namespace nimbrel::ui {

class PropertyTable;

// Constant acceleration of a view's frame origin from a start time (set by the gravity animator).
struct Motion {
    double start { 0 };
    Point velocity;
    Point acceleration;
    bool operator==(Motion const&) const = default;
};

// What a view shows at a given time: its model values with the running animations applied.
struct Presentation {
    Rect frame;
    double alpha { 1 };
    Transform transform;
    std::optional<Color> backgroundColor;
    double cornerRadius { 0 };
    double borderWidth { 0 };
};

// A rectangle of the screen and the base of every view class. Views live in a tree (a view owns
// its subviews); the tree under the application's window is what the pages draw.
//
// Model values change at once. Inside a View::animate block, changing frame, alpha, transform or
// background colour also starts a view animation from what the view showed at that moment to the
// new value; outside one, the change cancels any running view animation of that property (its
// block completes with finished = false). Layer animations (addAnimation) never touch the model.
// presentationAt(t) gives what is drawn at any clock time, exactly as the page computes it.
//
// Every change is noted, and the hub sends it to the pages at the end of the run-loop turn.
// Main thread only. Views are always held by std::shared_ptr (create them with make_shared).
class View : public std::enable_shared_from_this<View> {
public:
    static constexpr std::string_view typeName = "View";
    using Completion = std::function<void(bool finished)>;
    using Action = std::function<void(View& sender)>;

    explicit View(Rect frame = {});
    virtual ~View();
    View(View const&) = delete;
    View& operator=(View const&) = delete;

    virtual std::string_view className() const { return typeName; }
    int id() const { return m_id; }
    // The layout's outlet or name; pages and tests find views by it.
    std::string const& name() const { return m_name; }
    void setName(std::string name);
    // What assistive technology reads for the view (the page's aria-label); empty: the page falls
    // back to the view's own text.
    std::string const& accessibilityLabel() const { return m_accessibilityLabel; }
    void setAccessibilityLabel(std::string label);

    // The frame at the present time (under gravity it moves with the clock).
    Rect frame() const;
    Rect frameAt(double time) const;
    // The frame set last (under gravity: where the motion started).
    Rect modelFrame() const { return m_frame; }
    void setFrame(Rect frame);
    Rect bounds() const { return { 0, 0, m_frame.width, m_frame.height }; }

    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden);
    double alpha() const { return m_alpha; }
    void setAlpha(double alpha);
    std::optional<Color> backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(std::optional<Color> color);
    Transform transform() const { return m_transform; }
    void setTransform(Transform transform);
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);
    double borderWidth() const { return m_borderWidth; }
    void setBorderWidth(double width);
    std::optional<Color> borderColor() const { return m_borderColor; }
    void setBorderColor(std::optional<Color> color);
    bool clipsToBounds() const { return m_clipsToBounds; }
    void setClipsToBounds(bool clips);
    int tag() const { return m_tag; }
    void setTag(int tag);
    bool isUserInteractionEnabled() const { return m_userInteraction; }
    void setUserInteractionEnabled(bool enabled);

    // The tree.
    View* superview() const { return m_superview; }
    std::vector<std::shared_ptr<View>> const& subviews() const { return m_subviews; }
    void addSubview(std::shared_ptr<View> view);
    // At `index` counted from the back; an index past the end appends.
    void insertSubview(std::shared_ptr<View> view, std::size_t index);
    void removeFromSuperview();
    bool isDescendantOf(View const& ancestor) const;
    // This view or the first descendant (depth first) with the tag.
    View* viewWithTag(int tag);
    // The root of the tree this view is in (itself when it has no superview).
    View const& root() const;

    // Tap recognisers: the page reports a tap on the view and every action runs with it.
    void addTapRecognizer(Action action);
    bool hasTapRecognizers() const { return !m_tapActions.empty(); }
    void removeTapRecognizers();
    void recogniseTap();

    // View animations: every animatable change made by `changes` animates over `duration` after
    // `delay` with the curve; the completion runs once on the run loop (see AnimationGroup).
    static void animate(double duration, std::function<void()> const& changes, Completion completion = {});
    static void animate(double duration, double delay, AnimationCurve curve, std::function<void()> const& changes,
        Completion completion = {});
    // The same with the spring of DESIGN.md (damping ratio, initial velocity in whole distances
    // per second); the curve option is kept for the record, the spring decides the motion.
    static void animateWithSpring(double duration, double delay, double damping, double velocity, AnimationCurve curve,
        std::function<void()> const& changes, Completion completion = {});
    ViewAnimation const* viewAnimation(AnimatableProperty property) const;

    // Layer animations by key; adding under a key in use replaces that animation.
    void addAnimation(LayerAnimation animation, std::string const& key);
    void removeAnimation(std::string const& key);
    void removeAllAnimations();
    LayerAnimation const* animationForKey(std::string const& key) const;

    Presentation presentation() const;
    Presentation presentationAt(double time) const;

    // Gravity (set by GravityBehavior): while a motion is set the frame origin follows it.
    std::optional<Motion> const& motion() const { return m_motion; }
    void setMotion(std::optional<Motion> motion);

    // A class speaks the protocol (PROTOCOL.md "Properties" and "Inbound messages") through its
    // property table, which names each of its own properties once and chains its base class's:
    // a subclass defines its own classProperties() and returns it from propertyTable().
    static PropertyTable const& classProperties();
    virtual PropertyTable const& propertyTable() const { return classProperties(); }
    // Its property set, as the pages receive it.
    void encodeProperties(nlohmann::json& properties) const;
    // Sets one property from a layout file: true when set, false when the key is no property of
    // this class, a failure saying what was wrong with the value otherwise.
    platform::Result<bool> decodeProperty(std::string_view key, nlohmann::json const& value);
    // Whether this class takes the kind of user event at all (a View takes taps when it has a
    // tap recogniser), and applying one that passed every other check. A failure is a value out
    // of the view's range, in words; nothing has changed then.
    virtual bool takesUserEvent(UserEventKind kind) const;
    virtual platform::Status applyUserEvent(UserEvent const& event);
    // The change generation of this view's last change: the hub re-encodes only views whose stamp
    // moved since it last sent them (and views that show application state, which it always does).
    std::uint64_t changeStamp() const { return m_changeStamp; }
    virtual bool showsApplicationState() const { return false; }

protected:
    // Every setter calls this so the hub knows the tree changed.
    void changed();

private:
    template <typename Assign> void changeAnimatable(AnimatableProperty property, Assign assign);
    std::vector<double> modelComponents(AnimatableProperty property) const;
    std::vector<double> presentedComponents(AnimatableProperty property, double time) const;
    void cancelViewAnimation(AnimatableProperty property, bool byOwnBlock);
    friend class AnimationGroup;
    void removeFinishedViewAnimation(AnimatableProperty property, std::uint64_t serial);
    void removeFinishedLayerAnimation(std::string const& key, std::uint64_t serial);
    std::optional<double> layerValue(LayerKeyPath keyPath, double time) const;
    nlohmann::json encodeAnimations() const;
    nlohmann::json encodeMotion() const;

    int m_id { 0 };
    std::uint64_t m_changeStamp { 0 };
    std::string m_name;
    std::string m_accessibilityLabel;
    Rect m_frame;
    bool m_hidden { false };
    double m_alpha { 1 };
    std::optional<Color> m_backgroundColor;
    Transform m_transform;
    double m_cornerRadius { 0 };
    double m_borderWidth { 0 };
    std::optional<Color> m_borderColor;
    bool m_clipsToBounds { false };
    int m_tag { 0 };
    bool m_userInteraction { true };
    View* m_superview { nullptr };
    std::vector<std::shared_ptr<View>> m_subviews;
    std::vector<Action> m_tapActions;

    std::map<AnimatableProperty, ViewAnimation> m_viewAnimations;
    struct LayerEntry {
        LayerAnimation animation;
        std::uint64_t serial { 0 };
    };
    std::map<std::string, LayerEntry> m_layerAnimations;
    std::optional<Motion> m_motion;
};

// The application's current clock time (0 without an application).
double uiNow();

}
