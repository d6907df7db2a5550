/*
 * Keeps a tree of layers with their properties and animations, and paints it. Setters store the
 * new model value at once and, while the Animator is collecting, report the change to it.
 * addAnimation stores a running copy with a start time and, if it is finite, an end timer; the
 * presentation methods lay the running animations over the model values, which themselves stay
 * untouched. render() places a layer with those values and renderContent() paints it and its
 * sublayers, with drawInContext as the hook through which shape and gradient layers add their own
 * drawing.
 */
#include "ui/Layer.h"

#include <algorithm>
#include <cmath>

#include "gfx/Context.h"
#include "os/Clock.h"
#include "os/RunLoop.h"
#include "os/Timer.h"

namespace ui {

namespace {

double now() {
    return os::Clock::shared().now();
}

// The x axis maps to (a, b), so its angle is the rotation in radians, from -pi to pi: a = 0, b = 2
// reads as a quarter turn, with an x scale of 2.
double rotationOf(const AffineTransform& t) {
    return std::atan2(t.b, t.a);
}
// The length of the mapped x axis, so it does not change with rotation and is never negative.
double scaleXOf(const AffineTransform& t) {
    return std::hypot(t.a, t.b);
}
double scaleYOf(const AffineTransform& t) {
    return std::hypot(t.c, t.d);
}
// Translation comes last, so neither scale nor rotation affects it, and the tx and ty read from a
// matrix can be passed back in as they are.
AffineTransform compose(double sx, double sy, double rotation, double tx, double ty) {
    return AffineTransform::scale(sx, sy)
        .concat(AffineTransform::rotation(rotation))
        .concat(AffineTransform::translation(tx, ty));
}

// The part of a compound value that a sub-key ("transform.scale", "position.x") names.
AnimationValue subValue(const AnimationValue& whole, const std::string& sub) {
    if (auto* t = std::get_if<AffineTransform>(&whole)) {
        // "scale" reads the x axis alone, although writing it sets both axes.
        if (sub == "scale" || sub == "scale.x") return scaleXOf(*t);
        if (sub == "scale.y") return scaleYOf(*t);
        if (sub == "rotation" || sub == "rotation.z") return rotationOf(*t);
        if (sub == "translation.x") return t->tx;
        if (sub == "translation.y") return t->ty;
        if (sub == "translation") return Point{t->tx, t->ty};
    } else if (auto* p = std::get_if<Point>(&whole)) {
        if (sub == "x") return p->x;
        if (sub == "y") return p->y;
    } else if (auto* r = std::get_if<Rect>(&whole)) {
        if (sub == "size") return r->size;
        if (sub == "origin") return r->origin;
        if (sub == "size.width") return r->size.width;
        if (sub == "size.height") return r->size.height;
    }
    // An unknown sub-key gives a default value, which the typed readers turn into their fallback.
    return {};
}

AnimationValue withSubValue(const AnimationValue& whole, const std::string& sub,
                            const AnimationValue& v) {
    const double* d = std::get_if<double>(&v);
    if (auto* t = std::get_if<AffineTransform>(&whole)) {
        // The matrix is taken apart, one part is replaced and the rest is put back: setting
        // "rotation" on a transform scaled by 2 keeps the scale of 2. An unknown sub-key or a
        // value of the wrong type returns the whole unchanged.
        double sx = scaleXOf(*t), sy = scaleYOf(*t), rot = rotationOf(*t), tx = t->tx, ty = t->ty;
        if (d && (sub == "scale"))
            sx = sy = *d;
        else if (d && sub == "scale.x")
            sx = *d;
        else if (d && sub == "scale.y")
            sy = *d;
        else if (d && (sub == "rotation" || sub == "rotation.z"))
            rot = *d;
        else if (d && sub == "translation.x")
            tx = *d;
        else if (d && sub == "translation.y")
            ty = *d;
        else if (auto* p = std::get_if<Point>(&v); p && sub == "translation")
            tx = p->x, ty = p->y;
        else
            return whole;
        return compose(sx, sy, rot, tx, ty);
    }
    if (auto* p = std::get_if<Point>(&whole)) {
        if (d && sub == "x") return Point{*d, p->y};
        if (d && sub == "y") return Point{p->x, *d};
        return whole;
    }
    if (auto* r = std::get_if<Rect>(&whole)) {
        Rect out = *r;
        if (auto* s = std::get_if<Size>(&v); s && sub == "size")
            out.size = *s;
        else if (auto* o = std::get_if<Point>(&v); o && sub == "origin")
            out.origin = *o;
        else if (d && sub == "size.width")
            out.size.width = *d;
        else if (d && sub == "size.height")
            out.size.height = *d;
        return out;
    }
    return whole;
}

// A value of another type gives the fallback. Setters by key pass the current value as the
// fallback, so a mismatch leaves the property as it was.
template <typename T>
T valueOr(const AnimationValue& v, T fallback) {
    if (auto* p = std::get_if<T>(&v)) return *p;
    return fallback;
}

}  // namespace

Layer::~Layer() {
    // Others may still hold a sublayer after its parent is gone, and superlayer_ is a plain
    // pointer that would dangle.
    for (auto& sub : sublayers_) sub->superlayer_ = nullptr;
}

// ---- properties ---------------------------------------------------------------------------------

void Layer::changed(const std::string& key, const AnimationValue& from, const AnimationValue& to) {
    // The Animator hears of a change only if the delegate wants its changes animated.
    if (delegate_ && delegate_->animatesInBlocks())
        Animator::shared().propertyChanged(*this, key, from, to);
}

// The order matters: the old value is read before the store, and as the presentation value, so a
// change made in mid-animation starts from what is on screen. With opacity shown at 0.5 on its way
// from 1 to 0, setting 1 reports 0.5 to 1. The target is read back after the store. An equal value
// returns early and reports nothing. `value` is expanded twice, so it must have no side effects.
#define KV_LAYER_SET(field, value, key)                                              \
    do {                                                                             \
        if (field == (value)) return;                                                \
        bool collect = delegate_ && Animator::shared().isCollecting();               \
        AnimationValue before = collect ? presentationValue(key) : AnimationValue{}; \
        field = (value);                                                             \
        if (collect) changed(key, before, valueForKey(key));                         \
    } while (0)

void Layer::setBounds(const Rect& r) {
    KV_LAYER_SET(bounds_, r, "bounds");
}
void Layer::setPosition(Point p) {
    KV_LAYER_SET(position_, p, "position");
}
void Layer::setAnchorPoint(Point p) {
    KV_LAYER_SET(anchorPoint_, p, "anchorPoint");
}
void Layer::setTransform(const AffineTransform& t) {
    KV_LAYER_SET(transform_, t, "transform");
}
void Layer::setZPosition(double z) {
    KV_LAYER_SET(zPosition_, z, "zPosition");
}
void Layer::setOpacity(double o) {
    // Clamping comes before the comparison, so setting 1.5 on a layer of opacity 1 counts as no
    // change.
    KV_LAYER_SET(opacity_, std::clamp(o, 0.0, 1.0), "opacity");
}
void Layer::setCornerRadius(double r) {
    KV_LAYER_SET(cornerRadius_, std::max(0.0, r), "cornerRadius");
}
void Layer::setBorderWidth(double w) {
    KV_LAYER_SET(borderWidth_, std::max(0.0, w), "borderWidth");
}
void Layer::setBorderColor(const Color& c) {
    KV_LAYER_SET(borderColor_, c, "borderColor");
}
void Layer::setShadowOpacity(double o) {
    KV_LAYER_SET(shadowOpacity_, std::clamp(o, 0.0, 1.0), "shadowOpacity");
}
void Layer::setBackgroundColor(std::optional<Color> c) {
    KV_LAYER_SET(background_, c, "backgroundColor");
}

Rect Layer::frame() const {
    // Derived on each call from bounds, anchor point, transform and position of the model; running
    // animations do not show in it.
    return transformToSuperlayer().apply(Rect{bounds_.origin, bounds_.size});
}

void Layer::setFrame(const Rect& r) {
    Rect f = r.standardized();
    // With the anchor at (0.5, 0.5), the frame (10, 20, 100, 50) gives position (60, 45). The
    // transform is not taken into account, so frame() returns r again while the transform is the
    // identity.
    setPosition({f.x() + anchorPoint_.x * f.width(), f.y() + anchorPoint_.y * f.height()});
    // The bounds origin is kept, so moving or resizing a layer does not shift the coordinate space
    // of its content.
    setBounds({bounds_.origin, f.size});
}

AnimationValue Layer::valueForKey(const std::string& key) const {
    if (key == "opacity") return opacity_;
    if (key == "position") return position_;
    if (key == "bounds") return bounds_;
    if (key == "anchorPoint") return anchorPoint_;
    if (key == "transform") return transform_;
    if (key == "zPosition") return zPosition_;
    // No background reads as clear, which gives animations a colour to start from or end at.
    if (key == "backgroundColor") return background_.value_or(Color::clear());
    if (key == "cornerRadius") return cornerRadius_;
    if (key == "borderWidth") return borderWidth_;
    if (key == "borderColor") return borderColor_;
    if (key == "shadowOpacity") return shadowOpacity_;
    if (key == "shadowRadius") return shadowRadius_;
    auto dot = key.find('.');
    // Splits at the first dot, so "bounds.size.width" reads "bounds" and asks it for "size.width".
    if (dot != std::string::npos)
        return subValue(valueForKey(key.substr(0, dot)), key.substr(dot + 1));
    return {};
}

void Layer::setValueForKey(const std::string& key, const AnimationValue& v) {
    if (key == "opacity")
        setOpacity(valueOr(v, opacity_));
    else if (key == "position")
        setPosition(valueOr(v, position_));
    else if (key == "bounds")
        setBounds(valueOr(v, bounds_));
    else if (key == "anchorPoint")
        setAnchorPoint(valueOr(v, anchorPoint_));
    else if (key == "transform")
        setTransform(valueOr(v, transform_));
    else if (key == "zPosition")
        setZPosition(valueOr(v, zPosition_));
    else if (key == "backgroundColor")
        setBackgroundColor(valueOr(v, background_.value_or(Color::clear())));
    else if (key == "cornerRadius")
        setCornerRadius(valueOr(v, cornerRadius_));
    else if (key == "borderWidth")
        setBorderWidth(valueOr(v, borderWidth_));
    else if (key == "borderColor")
        setBorderColor(valueOr(v, borderColor_));
    else if (key == "shadowOpacity")
        setShadowOpacity(valueOr(v, shadowOpacity_));
    else if (key == "shadowRadius")
        setShadowRadius(valueOr(v, shadowRadius_));
    else if (auto dot = key.find('.'); dot != std::string::npos) {
        std::string base = key.substr(0, dot);
        // Reads the whole value, replaces the part and writes it back through the normal setter,
        // so clamping and change reporting still apply.
        setValueForKey(base, withSubValue(valueForKey(base), key.substr(dot + 1), v));
    }
}

// ---- tree ---------------------------------------------------------------------------------------

void Layer::addSublayer(std::shared_ptr<Layer> layer) {
    insertSublayer(std::move(layer), sublayers_.size());
}

void Layer::insertSublayer(std::shared_ptr<Layer> layer, size_t index) {
    // Refusing one of its own ancestors keeps the tree free of cycles, which would make the walks
    // up and the drawing endless.
    if (!layer || layer.get() == this || isDescendantOf(layer.get())) return;
    if (layer->superlayer_ == this) {
        // Moving within this layer: adjust for its own slot.
        auto it = std::find(sublayers_.begin(), sublayers_.end(), layer);
        size_t old = static_cast<size_t>(it - sublayers_.begin());
        sublayers_.erase(it);
        // The index was counted with the layer still in the list. Moving A to index 2 in [A, B, C]
        // leaves [B, C] and inserts at 1, giving [B, A, C], so A still lands in front of C.
        if (index > old) --index;
    } else {
        // A layer has one parent at a time, so it leaves the former one first.
        layer->removeFromSuperlayer();
    }
    index = std::min(index, sublayers_.size());
    layer->superlayer_ = this;
    sublayers_.insert(sublayers_.begin() + static_cast<std::ptrdiff_t>(index), std::move(layer));
}

void Layer::insertSublayerBelow(std::shared_ptr<Layer> layer, const Layer* sibling) {
    auto it = std::find_if(sublayers_.begin(), sublayers_.end(),
                           [&](const auto& l) { return l.get() == sibling; });
    if (it == sublayers_.end()) {
        // Without that sibling the layer goes to the very back.
        insertSublayer(std::move(layer), 0);
        return;
    }
    insertSublayer(std::move(layer), static_cast<size_t>(it - sublayers_.begin()));
}

void Layer::insertSublayerAbove(std::shared_ptr<Layer> layer, const Layer* sibling) {
    auto it = std::find_if(sublayers_.begin(), sublayers_.end(),
                           [&](const auto& l) { return l.get() == sibling; });
    if (it == sublayers_.end()) {
        // Without that sibling the layer goes to the very front.
        addSublayer(std::move(layer));
        return;
    }
    // The index may count the layer's own old slot; insertSublayer corrects that. Moving A above B
    // in [A, B, C] passes 2 and ends as [B, A, C].
    insertSublayer(std::move(layer), static_cast<size_t>(it - sublayers_.begin()) + 1);
}

void Layer::removeFromSuperlayer() {
    Layer* parent = superlayer_;
    if (!parent) return;
    auto it = std::find_if(parent->sublayers_.begin(), parent->sublayers_.end(),
                           [&](const auto& l) { return l.get() == this; });
    if (it == parent->sublayers_.end()) return;
    // Erasing the entry can drop the last reference to this layer, and superlayer_ is still
    // written afterwards.
    std::shared_ptr<Layer> keep = *it;  // lives until this call returns
    parent->sublayers_.erase(it);
    superlayer_ = nullptr;
}

bool Layer::isDescendantOf(const Layer* ancestor) const {
    // The walk starts at the layer itself, so a layer counts as its own descendant.
    for (const Layer* l = this; l; l = l->superlayer_)
        if (l == ancestor) return true;
    return false;
}

// ---- animations ---------------------------------------------------------------------------------

void Layer::addAnimation(std::shared_ptr<Animation> animation, const std::string& key) {
    if (!animation) return;
    // An empty key gets a numbered one, so animations added without a key run side by side instead
    // of replacing each other.
    std::string k = key.empty() ? "animation-" + std::to_string(++animationSerial_) : key;
    // An unfinished animation under the same key ends here, and its completion is told false.
    removeAnimation(k);
    // The layer runs its own copy, so the caller can add the same animation again or to another
    // layer without sharing the running state.
    auto a = animation->clone();
    a->stopped_ = false;
    a->running_ = true;
    double total = a->totalDuration();
    bool instant = Animator::shared().isInstant() && !std::isinf(total);
    // In instant mode the start is moved back by the full duration, so the animation is already at
    // its end: with 0.3 s at time 10 it starts at 9.7. Endless animations are left out because
    // they have no end to jump to.
    a->addedAt_ = instant ? now() - total : now();
    animations_.emplace_back(k, a);
    if (std::isinf(total)) return;  // runs until removed; no timer keeps the loop busy
    // The timer must not keep the layer alive, so it holds it weakly. It does hold the animation,
    // which in turn holds the timer; resetting endTimer_ on each way of ending breaks that circle.
    std::weak_ptr<Layer> weak = weak_from_this();
    a->endTimer_ = os::Timer::once(instant ? 0 : total, [weak, k, a](os::Timer&) {
        if (auto self = weak.lock()) {
            self->finishAnimation(k, a);
        } else {
            // The layer has gone; the animation still ran its time.
            a->endTimer_.reset();
            if (a->stopped_) return;
            a->stopped_ = true;
            a->running_ = false;
            if (a->completion) a->completion(true);
        }
    });
}

void Layer::finishAnimation(const std::string& key, const std::shared_ptr<Animation>& a) {
    // stopped_ makes sure that an animation ends, and calls its completion, just once.
    if (a->stopped_) return;
    a->stopped_ = true;
    a->running_ = false;
    a->endTimer_.reset();
    // An animation that is not removed stays in the list and keeps being asked for its value until
    // someone removes it.
    if (a->removedOnCompletion) {
        // Both key and pointer must match, so a newer animation under the same key survives.
        std::erase_if(animations_, [&](const auto& e) { return e.first == key && e.second == a; });
    }
    // Called last, when the layer's state is settled, so the completion can add a new animation
    // under the same key.
    if (a->completion) a->completion(true);
}

void Layer::stopAnimation(const std::shared_ptr<Animation>& a, bool finished) {
    if (a->endTimer_) a->endTimer_->invalidate();
    a->endTimer_.reset();
    a->running_ = false;
    // One that ran to its end but stayed in the list has already called its completion.
    if (a->stopped_) return;
    a->stopped_ = true;
    if (a->completion) {
        auto completion = a->completion;
        // Posted to the run loop, so that the completion does not run in the middle of
        // addAnimation or of a removal.
        os::RunLoop::main().post([completion, finished] { completion(finished); });
    }
}

void Layer::removeAnimation(const std::string& key) {
    auto it = std::find_if(animations_.begin(), animations_.end(),
                           [&](const auto& e) { return e.first == key; });
    if (it == animations_.end()) return;
    // Holds the animation past the erase, which destroys the list's own reference.
    auto a = it->second;
    animations_.erase(it);
    stopAnimation(a, false);
}

void Layer::removeAllAnimations() {
    // The list is emptied before the first animation is stopped, so the layer already counts as
    // having none.
    auto all = std::move(animations_);
    animations_.clear();
    for (auto& [key, a] : all) stopAnimation(a, false);
}

std::shared_ptr<Animation> Layer::animationForKey(const std::string& key) const {
    for (const auto& [k, a] : animations_)
        if (k == key) return a;
    return nullptr;
}

std::vector<std::string> Layer::animationKeys() const {
    std::vector<std::string> keys;
    for (const auto& [k, a] : animations_) keys.push_back(k);
    return keys;
}

// Applies the animations in the order they were added, each on top of the result of the ones
// before it. An animation counts if its path is the key itself or a part of it: for "transform",
// "transform.scale" is blended into the matrix. The test for the dot keeps a longer name that
// merely starts with the key from matching.
AnimationValue Layer::presentationOf(const std::string& key, const AnimationValue& model) const {
    AnimationValue v = model;
    if (animations_.empty()) return v;
    double t = now();
    for (const auto& [k, a] : animations_) {
        const std::string& path = a->keyPath;
        if (path == key) {
            // An animation that gives no value at this time leaves the one so far in place.
            if (auto shown = a->valueAt(t - a->addedAt_, v)) v = *shown;
        } else if (path.size() > key.size() && path.compare(0, key.size(), key) == 0 &&
                   path[key.size()] == '.') {
            std::string sub = path.substr(key.size() + 1);
            if (auto shown = a->valueAt(t - a->addedAt_, subValue(v, sub)))
                v = withSubValue(v, sub, *shown);
        }
    }
    return v;
}

AnimationValue Layer::presentationValue(const std::string& key) const {
    return presentationOf(key, valueForKey(key));
}

double Layer::presentationOpacity() const {
    // Without animations the model value is returned directly, with no lookup by key. An animated
    // value may leave the 0 to 1 range that setOpacity enforces, so it is clamped here.
    return animations_.empty()
               ? opacity_
               : std::clamp(valueOr(presentationValue("opacity"), opacity_), 0.0, 1.0);
}
AffineTransform Layer::presentationTransform() const {
    return animations_.empty() ? transform_ : valueOr(presentationValue("transform"), transform_);
}
Point Layer::presentationPosition() const {
    return animations_.empty() ? position_ : valueOr(presentationValue("position"), position_);
}
Rect Layer::presentationBounds() const {
    return animations_.empty() ? bounds_ : valueOr(presentationValue("bounds"), bounds_);
}

// ---- coordinates --------------------------------------------------------------------------------

AffineTransform Layer::transformToSuperlayer() const {
    // Moves the anchor point to the origin, applies the transform there and then moves it to the
    // position, so that rotation and scale turn around the anchor. With bounds of 100 by 50, a
    // centred anchor and position (60, 45), the corner (0, 0) goes to (-50, -25) and then to (10,
    // 20).
    double ax = anchorPoint_.x * bounds_.width(), ay = anchorPoint_.y * bounds_.height();
    return AffineTransform::translation(-bounds_.x() - ax, -bounds_.y() - ay)
        .concat(transform_)
        .concat(AffineTransform::translation(position_.x, position_.y));
}

AffineTransform Layer::transformToAncestor(const Layer* ancestor) const {
    AffineTransform t;
    // Starts with the innermost layer and adds each parent's transform after it. A null ancestor,
    // or one that is not above this layer, takes the walk up to the root.
    for (const Layer* l = this; l && l != ancestor; l = l->superlayer_)
        t = t.concat(l->transformToSuperlayer());
    return t;
}

// ---- drawing ------------------------------------------------------------------------------------

void Layer::drawInContext(gfx::Context&) const {}

std::optional<gfx::Path> Layer::defaultShadowPath() const {
    bool opaqueBackground = background_ && background_->a > 0;
    // With neither a visible background nor contents there is no outline to cast a shadow.
    if (!opaqueBackground && !contents_) return std::nullopt;
    return gfx::Path::roundedRect(bounds_, cornerRadius_);
}

void Layer::render(gfx::Context& ctx) const {
    if (hidden_) return;
    double opacity = presentationOpacity();
    // An invisible layer skips its whole subtree, as a hidden one does.
    if (opacity <= 0) return;
    Rect b = presentationBounds();
    Point pos = presentationPosition();
    AffineTransform t = presentationTransform();
    gfx::Context::Saved saved(ctx);
    // The same mapping as transformToSuperlayer, but with presentation values. The calls stand in
    // reverse because the last one added to the context acts first on the points drawn.
    ctx.translate(pos.x, pos.y);
    ctx.concat(t);
    ctx.translate(-b.x() - anchorPoint_.x * b.width(), -b.y() - anchorPoint_.y * b.height());
    renderContent(ctx);
}

void Layer::renderContent(gfx::Context& ctx) const {
    double opacity = presentationOpacity();
    Rect b = presentationBounds();
    double radius = animations_.empty() ? cornerRadius_
                                        : valueOr(presentationValue("cornerRadius"), cornerRadius_);
    gfx::Context::Saved saved(ctx);

    if (shadowOpacity_ > 0) {
        // An explicit shadow path wins over the outline derived from the layer. The shadow is
        // drawn outside the transparency group below, so the layer's opacity goes into its colour
        // by hand: alpha 1, shadow opacity 0.8 and opacity 0.5 give 0.4.
        if (auto shape = shadowPath_ ? shadowPath_ : defaultShadowPath())
            ctx.drawShadow(*shape, shadowOffset_, shadowRadius_,
                           shadowColor_.withAlpha(shadowColor_.a * shadowOpacity_ * opacity));
    }
    bool group = opacity < 1;
    // The layer and its sublayers are painted together and then faded once, so overlapping parts
    // do not show through each other.
    if (group) ctx.beginTransparencyLayer(opacity);

    std::optional<Color> background = background_;
    if (!animations_.empty() && animationForKey("backgroundColor"))
        background =
            valueOr(presentationValue("backgroundColor"), background_.value_or(Color::clear()));
    if (background && background->a > 0) {
        ctx.setFillColor(*background);
        ctx.fill(gfx::Path::roundedRect(b, radius));
    }
    {
        // This state ends before the border is drawn, so masking cuts the contents, the custom
        // drawing and the sublayers but not the border.
        gfx::Context::Saved clip(ctx);
        if (masksToBounds_) ctx.clip(gfx::Path::roundedRect(b, radius));
        if (contents_) ctx.drawImage(contents_, contentRect(contentsGravity_, contents_.size(), b));
        // Painting goes from back to front: contents image, the subclass's drawing, the delegate's
        // drawing, then the sublayers.
        drawInContext(ctx);
        if (delegate_) delegate_->drawLayer(const_cast<Layer&>(*this), ctx);
        // Sublayers by z position, keeping their order among equals.
        std::vector<const Layer*> order;
        order.reserve(sublayers_.size());
        for (const auto& s : sublayers_) order.push_back(s.get());
        // With z positions a = 1, b = 0, c = 0 the drawing order is b, c, a. Sorting a separate
        // list leaves the sublayers' own order alone.
        std::stable_sort(order.begin(), order.end(), [](const Layer* x, const Layer* y) {
            return x->zPosition_ < y->zPosition_;
        });
        for (const Layer* s : order) s->render(ctx);
    }
    if (borderWidth_ > 0 && borderColor_.a > 0) {
        double w = borderWidth_;
        ctx.setStrokeColor(borderColor_);
        ctx.setLineWidth(w);
        ctx.setLineDash(0, {});
        // A stroke is centred on its path, so insetting by half the width keeps the border inside
        // the bounds: a width of 4 with radius 10 strokes a path 2 points in with radius 8. It
        // comes after the sublayers and so lies over them.
        ctx.stroke(gfx::Path::roundedRect(b.insetBy(w / 2, w / 2), std::max(0.0, radius - w / 2)));
    }
    if (group) ctx.endTransparencyLayer();
}

// ---- shape layer --------------------------------------------------------------------------------

void ShapeLayer::setPath(gfx::Path p) {
    if (p == path_) return;
    path_ = std::move(p);
}
// The shape setters store the value without reporting it, unlike those of Layer, so these
// properties move only through animations added to the layer.
void ShapeLayer::setFillColor(std::optional<Color> c) {
    fillColor_ = c;
}
void ShapeLayer::setStrokeColor(std::optional<Color> c) {
    strokeColor_ = c;
}
void ShapeLayer::setLineWidth(double w) {
    lineWidth_ = std::max(0.0, w);
}
void ShapeLayer::setStrokeStart(double s) {
    strokeStart_ = std::clamp(s, 0.0, 1.0);
}
void ShapeLayer::setStrokeEnd(double e) {
    strokeEnd_ = std::clamp(e, 0.0, 1.0);
}

AnimationValue ShapeLayer::valueForKey(const std::string& key) const {
    if (key == "path") return path_;
    if (key == "strokeStart") return strokeStart_;
    if (key == "strokeEnd") return strokeEnd_;
    if (key == "lineWidth") return lineWidth_;
    if (key == "fillColor") return fillColor_.value_or(Color::clear());
    if (key == "strokeColor") return strokeColor_.value_or(Color::clear());
    // Keys that are not the shape's own, dotted ones included, go on to the base class.
    return Layer::valueForKey(key);
}

void ShapeLayer::setValueForKey(const std::string& key, const AnimationValue& v) {
    if (key == "path")
        setPath(valueOr(v, path_));
    else if (key == "strokeStart")
        setStrokeStart(valueOr(v, strokeStart_));
    else if (key == "strokeEnd")
        setStrokeEnd(valueOr(v, strokeEnd_));
    else if (key == "lineWidth")
        setLineWidth(valueOr(v, lineWidth_));
    else if (key == "fillColor")
        setFillColor(valueOr(v, fillColor_.value_or(Color::clear())));
    else if (key == "strokeColor")
        setStrokeColor(valueOr(v, strokeColor_.value_or(Color::clear())));
    else
        Layer::setValueForKey(key, v);
}

std::optional<gfx::Path> ShapeLayer::defaultShadowPath() const {
    // A filled path casts its own outline as the shadow; an empty or unfilled one falls back to
    // the layer's rectangle.
    if (!path_.isEmpty() && fillColor_ && fillColor_->a > 0) return path_;
    return Layer::defaultShadowPath();
}

void ShapeLayer::drawInContext(gfx::Context& ctx) const {
    gfx::Path path = valueOr(presentationValue("path"), path_);
    if (path.isEmpty()) return;
    auto fill = fillColor_, stroke = strokeColor_;
    // The colours are looked up only while an animation has that key; otherwise "no colour" stays
    // as it is and does not turn into clear.
    if (animationForKey("fillColor"))
        fill = valueOr(presentationValue("fillColor"), fill.value_or(Color::clear()));
    if (animationForKey("strokeColor"))
        stroke = valueOr(presentationValue("strokeColor"), stroke.value_or(Color::clear()));
    if (fill && fill->a > 0) {
        ctx.setFillColor(*fill);
        // The fill comes first, so the stroke lies on top of its edge.
        ctx.fill(path, fillRule_);
    }
    double width = valueOr(presentationValue("lineWidth"), lineWidth_);
    if (!stroke || stroke->a <= 0 || width <= 0) return;
    double start = std::clamp(valueOr(presentationValue("strokeStart"), strokeStart_), 0.0, 1.0);
    double end = std::clamp(valueOr(presentationValue("strokeEnd"), strokeEnd_), 0.0, 1.0);
    // An empty or reversed stretch draws nothing.
    if (end <= start) return;
    ctx.setStrokeColor(*stroke);
    ctx.setLineWidth(width);
    ctx.setLineCap(lineCap_);
    ctx.setLineJoin(lineJoin_);
    ctx.setMiterLimit(miterLimit_);
    ctx.setLineDash(dashPhase_, dash_);
    // The full range strokes the path as it is; a start of 0.25 and an end of 0.75 stroke just the
    // stretch between those two points.
    ctx.stroke(start <= 0 && end >= 1 ? path : path.trimmed(start, end));
}

// ---- gradient layer -----------------------------------------------------------------------------

void GradientLayer::drawInContext(gfx::Context& ctx) const {
    if (colors_.empty()) return;
    Rect b = bounds();
    gfx::Context::Saved saved(ctx);
    // The gradient calls below are given points and radii but no area to fill, so the clip
    // confines them to the bounds.
    ctx.clipToRect(b);
    auto g = gfx::Gradient::make(
        colors_, locations_.size() == colors_.size() ? locations_ : std::vector<double>{});
    // Start and end are fractions of the bounds: (0.5, 0) in a layer of 200 by 100 at the origin
    // is the point (100, 0).
    Point s{b.x() + start_.x * b.width(), b.y() + start_.y * b.height()};
    Point e{b.x() + end_.x * b.width(), b.y() + end_.y * b.height()};
    if (type_ == Type::Radial) {
        // The circle is centred on the start point, and its radius is the larger of the two axis
        // distances to the end point: from (100, 50) to (200, 100) it is 100.
        double r = std::max(std::abs(e.x - s.x), std::abs(e.y - s.y));
        ctx.drawRadialGradient(g, s, 0, s, r);
    } else {
        ctx.drawLinearGradient(g, s, e);
    }
}

}  // namespace ui
