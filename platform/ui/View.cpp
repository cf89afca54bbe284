/*
 * Holds what views share: their place in the tree, stored properties, taps and animations. A
 * setter stores its value and calls changed(), whose stamp tells UiHub::commit which views to
 * encode again. Frame, alpha, transform and background color go through changeAnimatable, which
 * starts an animation when an AnimationGroup is current. The stored value is then already the
 * final one, while presentationAt works out what shows at a given time by laying animations and
 * motion over it. Parents own their subviews; the pointer back to the parent is a plain one that
 * the tree methods and the destructor keep right.
 */
#include "platform/ui/View.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/runloop/RunLoop.h"
#include "platform/ui/AnimationGroup.h"
#include "platform/ui/Application.h"
#include "platform/ui/ChangeGeneration.h"
#include "platform/ui/PropertyCodec.h"
#include "platform/ui/PropertyTable.h"

namespace nimbrel::ui {

using nlohmann::json;

double uiNow()
{
    // Without an application the clock reads 0, so views can still be built and asked for their
    // frame.
    auto* application = Application::current();
    return application ? application->now() : 0.0;
}

View::View(Rect frame)
    : m_id(nextViewId())
    , m_frame(frame)
{
    changed();
}

View::~View()
{
    // Others may hold a subview and keep it alive past its parent, and its m_superview is a plain
    // pointer that would then dangle.
    for (auto& subview : m_subviews)
        subview->m_superview = nullptr;
    // Only the generation matters here: the hub compares it to decide whether to commit, while the
    // stamp would die with this view.
    noteChange();
}

// Call this after storing anything the property table encodes. The hub skips a view whose stamp is
// the one it last sent, so a change without it could stay unsent. The stamp is read after
// noteChange so that it belongs to this change and not to the one before.
void View::changed()
{
    noteChange();
    m_changeStamp = changeGeneration();
}

void View::setName(std::string name)
{
    m_name = std::move(name);
    changed();
}

void View::setAccessibilityLabel(std::string label)
{
    m_accessibilityLabel = std::move(label);
    changed();
}

// Frame and gravity

Rect View::frame() const
{
    return frameAt(uiNow());
}

// While a motion is set, m_frame is the place at its start and is not updated as the view moves;
// the current place is computed on demand. A frame at y 10 with velocity 100 and acceleration 200
// stands at 10 + 50 + 25 = 85 after half a second. Times before the start count as the start.
Rect View::frameAt(double time) const
{
    if (!m_motion)
        return m_frame;
    double const elapsed = std::max(0.0, time - m_motion->start);
    Rect moved = m_frame;
    moved.x += m_motion->velocity.x * elapsed + 0.5 * m_motion->acceleration.x * elapsed * elapsed;
    moved.y += m_motion->velocity.y * elapsed + 0.5 * m_motion->acceleration.y * elapsed * elapsed;
    return moved;
}

void View::setFrame(Rect frame)
{
    if (m_motion) {
        // Moving an item under gravity: it goes on from the new place with the speed it has now.
        double const time = uiNow();
        // The speed has to be worked out before the start is moved. With velocity 100 and
        // acceleration 200, half a second gives 200; with the start moved first, elapsed would be
        // 0 and the speed would stay 100.
        double const elapsed = std::max(0.0, time - m_motion->start);
        m_motion->velocity.x += m_motion->acceleration.x * elapsed;
        m_motion->velocity.y += m_motion->acceleration.y * elapsed;
        m_motion->start = time;
    }
    changeAnimatable(AnimatableProperty::Frame, [&] { m_frame = frame; });
}

void View::setMotion(std::optional<Motion> motion)
{
    // frame() must be read while m_motion is still set, since without it the view would jump back
    // to where the motion started.
    if (!motion && m_motion) {
        // Leaving the motion: the view stays where it is now.
        m_frame = frame();
    }
    m_motion = motion;
    changed();
}

// Plain properties

void View::setHidden(bool hidden)
{
    m_hidden = hidden;
    changed();
}

void View::setAlpha(double alpha)
{
    // The clamp is inside the assignment, so an animation's target, read back from m_alpha, is
    // within 0 to 1 as well.
    changeAnimatable(AnimatableProperty::Alpha, [&] { m_alpha = std::clamp(alpha, 0.0, 1.0); });
}

void View::setBackgroundColor(std::optional<Color> color)
{
    changeAnimatable(AnimatableProperty::BackgroundColor, [&] { m_backgroundColor = color; });
}

void View::setTransform(Transform transform)
{
    changeAnimatable(AnimatableProperty::Transform, [&] { m_transform = transform; });
}

void View::setCornerRadius(double radius)
{
    m_cornerRadius = std::max(0.0, radius);
    changed();
}

void View::setBorderWidth(double width)
{
    m_borderWidth = std::max(0.0, width);
    changed();
}

void View::setBorderColor(std::optional<Color> color)
{
    m_borderColor = color;
    changed();
}

void View::setClipsToBounds(bool clips)
{
    m_clipsToBounds = clips;
    changed();
}

void View::setTag(int tag)
{
    m_tag = tag;
    changed();
}

void View::setUserInteractionEnabled(bool enabled)
{
    m_userInteraction = enabled;
    changed();
}

// The tree

void View::addSubview(std::shared_ptr<View> view)
{
    insertSubview(std::move(view), m_subviews.size());
}

void View::insertSubview(std::shared_ptr<View> view, std::size_t index)
{
    // Adding a view to itself or to one of its own descendants would make a cycle.
    if (!view || view.get() == this || isDescendantOf(*view))
        return;
    // Takes the view out of its old parent first, so it never sits in two lists. That parent may
    // be this very view, which shortens m_subviews; hence the index is limited afterwards. Adding
    // the first of three subviews again asks for index 3, gets 2, and so moves it to the end.
    view->removeFromSuperview();
    index = std::min(index, m_subviews.size());
    view->m_superview = this;
    m_subviews.insert(m_subviews.begin() + static_cast<std::ptrdiff_t>(index), std::move(view));
    changed();
}

void View::removeFromSuperview()
{
    if (!m_superview)
        return;
    auto& siblings = m_superview->m_subviews;
    auto it
        = std::find_if(siblings.begin(), siblings.end(), [this](auto const& sibling) { return sibling.get() == this; });
    // The parent's list may hold the last reference to this view. Without this copy the erase
    // could destroy the view while the lines below still use its members.
    std::shared_ptr<View> keepAlive;
    if (it != siblings.end()) {
        keepAlive = *it;
        siblings.erase(it);
    }
    m_superview->changed(); // its list of subviews changed
    m_superview = nullptr;
    changed();
}

// A view counts as its own descendant, because the walk starts at the view itself.
bool View::isDescendantOf(View const& ancestor) const
{
    for (View const* view = this; view; view = view->m_superview) {
        if (view == &ancestor)
            return true;
    }
    return false;
}

// Searches depth first, this view before its subviews and those in list order, so with duplicate
// tags the first one met is returned. Gives null when no view has the tag.
View* View::viewWithTag(int tag)
{
    if (m_tag == tag)
        return this;
    for (auto const& subview : m_subviews) {
        if (auto* found = subview->viewWithTag(tag))
            return found;
    }
    return nullptr;
}

View const& View::root() const
{
    View const* view = this;
    while (view->m_superview)
        view = view->m_superview;
    return *view;
}

// Tap recognisers

void View::addTapRecognizer(Action action)
{
    // An empty action would throw when recogniseTap calls it, and would make the view report
    // itself as tappable.
    if (!action)
        return;
    m_tapActions.push_back(std::move(action));
    // The "tappable" property depends on whether there are recognisers, so the page has to hear of
    // this.
    changed();
}

void View::removeTapRecognizers()
{
    m_tapActions.clear();
    changed();
}

void View::recogniseTap()
{
    // An action may remove recognisers or release this view: run copies, keep the view alive.
    auto keepAlive = weak_from_this().lock();
    auto actions = m_tapActions;
    for (auto& action : actions)
        action(*this);
}

// View animations

void View::animate(double duration, std::function<void()> const& changes, Completion completion)
{
    animate(duration, 0, AnimationCurve::EaseInOut, changes, std::move(completion));
}

void View::animate(
    double duration, double delay, AnimationCurve curve, std::function<void()> const& changes, Completion completion)
{
    // Negative durations and delays count as 0.
    AnimationGroup::Parameters parameters { std::max(0.0, duration), std::max(0.0, delay), curve, std::nullopt };
    auto group = std::make_shared<AnimationGroup>(parameters, Application::shared().now(), std::move(completion));
    group->run(changes);
}

void View::animateWithSpring(double duration, double delay, double damping, double velocity, AnimationCurve curve,
    std::function<void()> const& changes, Completion completion)
{
    AnimationGroup::Parameters parameters { std::max(0.0, duration), std::max(0.0, delay), curve,
        SpringCurve { duration, std::max(0.0, damping), velocity } };
    auto group = std::make_shared<AnimationGroup>(parameters, Application::shared().now(), std::move(completion));
    group->run(changes);
}

// Passes every write to an animatable property through one place. With no group current, the value
// is set and a running animation of that property is dropped, so the new value shows at once. With
// a group, the old animation is replaced by one from what is shown now to the new stored value.
// `assign` must do nothing but store the value.
template <typename Assign> void View::changeAnimatable(AnimatableProperty property, Assign assign)
{
    auto* group = AnimationGroup::current();
    if (!group) {
        assign();
        cancelViewAnimation(property, false);
        changed();
        return;
    }
    // From what the view shows now (mid-way through an earlier animation, or its old value).
    auto from = presentedComponents(property, uiNow());
    // Stands between the two readings on purpose: `from` needs the state before it, and
    // modelComponents on the next line gives the target after it.
    assign();
    auto animation = group->makeAnimation(property, std::move(from), modelComponents(property));
    auto const* running = viewAnimation(property);
    // The flag is true when the same group set this property before, as when one block sets alpha
    // twice; the group can then tell a replacement of its own from an interruption by other code.
    cancelViewAnimation(property, running && running->group.lock().get() == group);
    // Copied out because the animation is moved into the map before the group is told.
    auto const serial = animation.serial;
    m_viewAnimations[property] = std::move(animation);
    group->memberAdded(weak_from_this(), property, serial);
    changed();
}

void View::cancelViewAnimation(AnimatableProperty property, bool byOwnBlock)
{
    auto it = m_viewAnimations.find(property);
    if (it == m_viewAnimations.end())
        return;
    auto group = it->second.group.lock(); // keeps the group alive past the erase
    // Erased before the group hears of it, so whatever the group does in response finds the
    // property without an animation. `it` is not valid after this.
    m_viewAnimations.erase(it);
    if (group)
        group->memberCancelled(byOwnBlock);
}

void View::removeFinishedViewAnimation(AnimatableProperty property, std::uint64_t serial)
{
    auto it = m_viewAnimations.find(property);
    // The serial guards against a late call for an animation that has been replaced: if serial 4
    // gave way to 5, a call for 4 must leave 5 running.
    if (it == m_viewAnimations.end() || it->second.serial != serial)
        return;
    m_viewAnimations.erase(it);
    changed();
}

ViewAnimation const* View::viewAnimation(AnimatableProperty property) const
{
    auto it = m_viewAnimations.find(property);
    return it == m_viewAnimations.end() ? nullptr : &it->second;
}

// Flattens the stored value into numbers an animation can interpolate. The order here is the one
// presentationAt reads back by index, so the two must change together. A missing background color
// becomes the clear color, since there are no numbers for "none".
std::vector<double> View::modelComponents(AnimatableProperty property) const
{
    switch (property) {
    case AnimatableProperty::Frame:
        return { m_frame.x, m_frame.y, m_frame.width, m_frame.height };
    case AnimatableProperty::Alpha:
        return { m_alpha };
    case AnimatableProperty::Transform:
        return { m_transform.scaleX, m_transform.scaleY };
    case AnimatableProperty::BackgroundColor: {
        auto const color = m_backgroundColor.value_or(Color::clear());
        return { color.red, color.green, color.blue, color.alpha };
    }
    }
    return {};
}

std::vector<double> View::presentedComponents(AnimatableProperty property, double time) const
{
    if (auto const* animation = viewAnimation(property))
        return animation->valueAt(time);
    return modelComponents(property);
}

// Layer animations

void View::addAnimation(LayerAnimation animation, std::string const& key)
{
    auto* application = Application::current();
    // Whatever begin time the caller filled in is replaced: the animation starts now.
    animation.beginTime = application ? application->now() : 0.0;
    auto const serial = nextAnimationSerial();
    // An animation under the same key is replaced. Its timer is not cancelled, but it carries the
    // old serial, so removeFinishedLayerAnimation ignores it.
    m_layerAnimations[key] = LayerEntry { animation, serial };
    double const end = animation.endTime();
    // An animation without a finite end gets no timer and stays until it is removed or replaced.
    if (application && std::isfinite(end)) {
        // A weak pointer, so that a pending timer does not keep a view alive that everyone else
        // has let go.
        std::weak_ptr<View> weakSelf = weak_from_this();
        application->runLoop().scheduleTimer(
            std::max(0.0, end - animation.beginTime), false,
            [weakSelf, key, serial](platform::Timer&) {
                if (auto self = weakSelf.lock())
                    self->removeFinishedLayerAnimation(key, serial);
            },
            platform::RunLoopMode::Common);
    }
    changed();
}

void View::removeFinishedLayerAnimation(std::string const& key, std::uint64_t serial)
{
    auto it = m_layerAnimations.find(key);
    if (it == m_layerAnimations.end() || it->second.serial != serial)
        return;
    m_layerAnimations.erase(it);
    changed();
}

void View::removeAnimation(std::string const& key)
{
    // Removing an unknown key changes nothing, so it does not stamp the view and cause it to be
    // encoded again.
    if (m_layerAnimations.erase(key) > 0)
        changed();
}

void View::removeAllAnimations()
{
    if (m_layerAnimations.empty())
        return;
    m_layerAnimations.clear();
    changed();
}

LayerAnimation const* View::animationForKey(std::string const& key) const
{
    auto it = m_layerAnimations.find(key);
    return it == m_layerAnimations.end() ? nullptr : &it->second.animation;
}

std::optional<double> View::layerValue(LayerKeyPath keyPath, double time) const
{
    // The most recently added running animation of the key path wins.
    std::optional<double> value;
    std::uint64_t newest = 0;
    for (auto const& [key, entry] : m_layerAnimations) {
        if (entry.animation.keyPath != keyPath || entry.serial < newest)
            continue;
        // `newest` moves only when the animation has a value at this time. With serials 3 and 7 on
        // one key path, 7 wins while it gives a value; when it gives none, 3 shows, whichever the
        // map visits first.
        if (auto animated = entry.animation.valueAt(time)) {
            value = animated;
            newest = entry.serial;
        }
    }
    return value;
}

// Presentation

Presentation View::presentation() const
{
    return presentationAt(uiNow());
}

Presentation View::presentationAt(double time) const
{
    Presentation shown;
    shown.frame = frameAt(time);
    // A motion takes precedence: an animation of the frame is not shown while one is set.
    if (!m_motion) {
        if (auto const* animation = viewAnimation(AnimatableProperty::Frame)) {
            auto const value = animation->valueAt(time);
            shown.frame = Rect { value[0], value[1], value[2], value[3] };
        }
    }

    shown.alpha = presentedComponents(AnimatableProperty::Alpha, time)[0];
    if (auto opacity = layerValue(LayerKeyPath::Opacity, time))
        shown.alpha = *opacity;
    // Clamped last, because a value from an animation need not stay within 0 to 1: 1.1 shows as 1.
    shown.alpha = std::clamp(shown.alpha, 0.0, 1.0);

    auto const scale = presentedComponents(AnimatableProperty::Transform, time);
    shown.transform = Transform { scale[0], scale[1] };
    // The uniform scale replaces both axes, so it comes before the single ones, which then
    // override it. Scale 2 together with ScaleX 3 shows as 3 by 2.
    if (auto uniform = layerValue(LayerKeyPath::Scale, time))
        shown.transform = Transform::scale(*uniform);
    if (auto x = layerValue(LayerKeyPath::ScaleX, time))
        shown.transform.scaleX = *x;
    if (auto y = layerValue(LayerKeyPath::ScaleY, time))
        shown.transform.scaleY = *y;

    shown.backgroundColor = m_backgroundColor;
    if (auto const* animation = viewAnimation(AnimatableProperty::BackgroundColor)) {
        auto const value = animation->valueAt(time);
        shown.backgroundColor = Color { value[0], value[1], value[2], value[3] };
        // An animation to no color runs towards the clear color. Once it is complete the result
        // goes back to "none", so that it agrees with the stored property.
        if (animation->progressAt(time) >= 1 && !m_backgroundColor)
            shown.backgroundColor.reset();
    }

    shown.cornerRadius = layerValue(LayerKeyPath::CornerRadius, time).value_or(m_cornerRadius);
    shown.borderWidth = layerValue(LayerKeyPath::BorderWidth, time).value_or(m_borderWidth);
    return shown;
}

// Protocol encoding

static json encodeCurve(AnimationCurve curve, std::optional<SpringCurve> const& spring)
{
    // A spring takes precedence over the curve, which is then not sent.
    if (spring)
        return json { { "type", "spring" }, { "damping", spring->damping }, { "velocity", spring->velocity } };
    if (curve == AnimationCurve::Linear)
        return json { { "type", "linear" } };
    auto const bezier = CubicBezier::forCurve(curve);
    return json { { "type", "bezier" }, { "points", json::array({ bezier.x1, bezier.y1, bezier.x2, bezier.y2 }) } };
}

static json encodeComponents(AnimatableProperty property, std::vector<double> const& components)
{
    // Alpha travels as a bare number, the other properties as arrays in the order of
    // modelComponents.
    if (property == AnimatableProperty::Alpha)
        return components.empty() ? json(1.0) : json(components[0]);
    return json(components);
}

// Puts both kinds of animation into one object. The "@" sets view animations, named after their
// property, apart from layer animations, which go under the key their caller chose. Begin times
// are on the app clock, the same one that stamps the hub's messages.
json View::encodeAnimations() const
{
    json animations = json::object();
    for (auto const& [property, animation] : m_viewAnimations) {
        // Appended rather than "@" + name: g++ 12 at -O3 reports a false overlap (-Wrestrict)
        // for the concatenation.
        std::string key = "@";
        key += propertyName(property);
        animations[key] = json {
            { "kind", "view" },
            { "property", propertyName(property) },
            { "from", encodeComponents(property, animation.from) },
            { "to", encodeComponents(property, animation.to) },
            { "begin", animation.begin },
            { "duration", animation.duration },
            { "curve", encodeCurve(animation.curve, animation.spring) },
        };
    }
    for (auto const& [key, entry] : m_layerAnimations) {
        auto const& animation = entry.animation;
        // JSON has no infinity, so an endless repeat is sent as the word "forever".
        animations[key] = json {
            { "kind", "layer" },
            { "keyPath", keyPathName(animation.keyPath) },
            { "from", animation.from },
            { "to", animation.to },
            { "begin", animation.beginTime },
            { "duration", animation.duration },
            { "timing", encodeCurve(animation.timing, std::nullopt) },
            { "autoreverses", animation.autoreverses },
            { "repeat", std::isinf(animation.repeatCount) ? json("forever") : json(animation.repeatCount) },
        };
    }
    return animations;
}

json View::encodeMotion() const
{
    if (!m_motion)
        return nullptr;
    return json {
        { "start", m_motion->start },
        { "velocity", encodePoint(m_motion->velocity) },
        { "acceleration", encodePoint(m_motion->acceleration) },
    };
}

PropertyTable const& View::classProperties()
{
    using P = PropertyOf<View>;
    auto nameOrNull = [](std::string const& text) { return text.empty() ? json(nullptr) : json(text); };
    // Built once, on the first call, and used for every view; subclasses pass it as the parent of
    // their own table. It outlives this call, which is why the readers capture nameOrNull by copy.
    // "frame" gives the stored place, not the moving one: together with "motion" it lets the page
    // work out the position, so a falling view does not differ from what was sent on each turn.
    static PropertyTable const table(nullptr,
        {
            P::readOnly("name", [=](View const& view) { return nameOrNull(view.m_name); }),
            P::readWrite(
                "accessibilityLabel", [=](View const& view) { return nameOrNull(view.m_accessibilityLabel); },
                decodeString, [](View& view, std::string label) { view.setAccessibilityLabel(std::move(label)); }),
            P::readWrite(
                "frame", [](View const& view) { return encodeRect(view.m_frame); }, decodeRect,
                [](View& view, Rect rect) { view.setFrame(rect); }),
            P::readWrite(
                "hidden", [](View const& view) { return view.m_hidden; }, decodeBool,
                [](View& view, bool hidden) { view.setHidden(hidden); }),
            P::readWrite(
                "alpha", [](View const& view) { return view.m_alpha; }, decodeNumber,
                [](View& view, double alpha) { view.setAlpha(alpha); }),
            P::readWrite(
                "backgroundColor", [](View const& view) { return encodeColor(view.m_backgroundColor); }, decodeColor,
                [](View& view, auto color) { view.setBackgroundColor(color); }),
            P::readWrite(
                "transform", [](View const& view) { return encodeTransform(view.m_transform); }, decodeTransform,
                [](View& view, Transform transform) { view.setTransform(transform); }),
            P::readWrite(
                "cornerRadius", [](View const& view) { return view.m_cornerRadius; }, decodeNumber,
                [](View& view, double radius) { view.setCornerRadius(radius); }),
            P::readWrite(
                "borderWidth", [](View const& view) { return view.m_borderWidth; }, decodeNumber,
                [](View& view, double width) { view.setBorderWidth(width); }),
            P::readWrite(
                "borderColor", [](View const& view) { return encodeColor(view.m_borderColor); }, decodeColor,
                [](View& view, auto color) { view.setBorderColor(color); }),
            P::readWrite(
                "clipsToBounds", [](View const& view) { return view.m_clipsToBounds; }, decodeBool,
                [](View& view, bool clips) { view.setClipsToBounds(clips); }),
            P::readWrite(
                "tag", [](View const& view) { return view.m_tag; }, decodeInteger,
                [](View& view, int tag) { view.setTag(tag); }),
            P::readWrite(
                "userInteraction", [](View const& view) { return view.m_userInteraction; }, decodeBool,
                [](View& view, bool enabled) { view.setUserInteractionEnabled(enabled); }),
            P::readOnly("tappable", [](View const& view) { return view.hasTapRecognizers(); }),
            P::readOnly("subviews",
                [](View const& view) {
                    // Only ids, in list order; the hub sends the subviews as entries of their own.
                    // Adding or removing one therefore has to stamp the parent too.
                    json subviews = json::array();
                    for (auto const& subview : view.m_subviews)
                        subviews.push_back(subview->id());
                    return subviews;
                }),
            P::readOnly("animations", [](View const& view) { return view.encodeAnimations(); }),
            P::readOnly("motion", [](View const& view) { return view.encodeMotion(); }),
        });
    return table;
}

void View::encodeProperties(json& properties) const
{
    // propertyTable() is virtual, so a subclass's own properties are written through this same
    // call.
    propertyTable().encode(*this, properties);
}

platform::Result<bool> View::decodeProperty(std::string_view key, json const& value)
{
    return propertyTable().decode(*this, key, value);
}

bool View::takesUserEvent(UserEventKind kind) const
{
    // Hidden state and disabled interaction are not looked at here; this answers only whether the
    // view has a use for the event.
    return kind == UserEventKind::Tap && hasTapRecognizers();
}

platform::Status View::applyUserEvent(UserEvent const& event)
{
    // Asks again for recognisers, so a direct call without takesUserEvent does no harm: other
    // kinds of event are ignored and still count as done.
    if (event.kind == UserEventKind::Tap && hasTapRecognizers())
        recogniseTap();
    return platform::Done {};
}

}
