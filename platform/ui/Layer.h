#pragma once
// A node of the drawing tree: geometry (bounds, position, anchor point, transform), appearance
// (background, corners, border, opacity, shadow, image contents) and sublayers. Every view has
// one; shape and gradient layers draw themselves. Layers own their sublayers.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/Animation.h"
#include "ui/Types.h"

namespace gfx {
class Context;
}

namespace ui {

class Layer;

// The object that draws a layer's content (a view draws its own layer).
class LayerDelegate {
  public:
    virtual ~LayerDelegate() = default;
    // Draws in the layer's bounds coordinates.
    virtual void drawLayer(Layer& layer, gfx::Context& context) = 0;
    // Whether property changes of this layer may animate inside view animation blocks.
    virtual bool animatesInBlocks() const { return true; }
};

class Layer : public std::enable_shared_from_this<Layer> {
  public:
    Layer() = default;
    virtual ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;
    static std::shared_ptr<Layer> make() { return std::make_shared<Layer>(); }

    // Geometry. The frame is derived from position, bounds size, anchor point and transform.
    Rect bounds() const { return bounds_; }
    void setBounds(const Rect& r);
    Point position() const { return position_; }
    void setPosition(Point p);
    Point anchorPoint() const { return anchorPoint_; }
    void setAnchorPoint(Point p);
    AffineTransform transform() const { return transform_; }
    void setTransform(const AffineTransform& t);
    double zPosition() const { return zPosition_; }
    void setZPosition(double z);
    Rect frame() const;
    void setFrame(const Rect& r);

    // Appearance.
    std::optional<Color> backgroundColor() const { return background_; }
    void setBackgroundColor(std::optional<Color> c);
    double opacity() const { return opacity_; }
    void setOpacity(double o);
    bool isHidden() const { return hidden_; }
    void setHidden(bool h) { hidden_ = h; }
    bool masksToBounds() const { return masksToBounds_; }
    void setMasksToBounds(bool m) { masksToBounds_ = m; }
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double r);
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double w);
    Color borderColor() const { return borderColor_; }
    void setBorderColor(const Color& c);
    Color shadowColor() const { return shadowColor_; }
    void setShadowColor(const Color& c) { shadowColor_ = c; }
    double shadowOpacity() const { return shadowOpacity_; }
    void setShadowOpacity(double o);
    Size shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(Size s) { shadowOffset_ = s; }
    double shadowRadius() const { return shadowRadius_; }
    void setShadowRadius(double r) { shadowRadius_ = r; }
    const std::optional<gfx::Path>& shadowPath() const { return shadowPath_; }
    void setShadowPath(std::optional<gfx::Path> p) { shadowPath_ = std::move(p); }
    const Image& contents() const { return contents_; }
    void setContents(Image img) { contents_ = std::move(img); }
    ContentMode contentsGravity() const { return contentsGravity_; }
    void setContentsGravity(ContentMode m) { contentsGravity_ = m; }
    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }

    // The tree.
    Layer* superlayer() const { return superlayer_; }
    const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
    void addSublayer(std::shared_ptr<Layer> layer);
    void insertSublayer(std::shared_ptr<Layer> layer, size_t index);
    void insertSublayerBelow(std::shared_ptr<Layer> layer, const Layer* sibling);
    void insertSublayerAbove(std::shared_ptr<Layer> layer, const Layer* sibling);
    void removeFromSuperlayer();
    bool isDescendantOf(const Layer* ancestor) const;

    LayerDelegate* delegate() const { return delegate_; }
    void setDelegate(LayerDelegate* d) { delegate_ = d; }  // the delegate clears it before it goes

    // Animations. An empty key gets a unique one; a new animation replaces the one of its key.
    void addAnimation(std::shared_ptr<Animation> animation, const std::string& key = "");
    void removeAnimation(const std::string& key);
    void removeAllAnimations();
    std::shared_ptr<Animation> animationForKey(const std::string& key) const;
    std::vector<std::string> animationKeys() const;

    // Keyed access to animatable properties ("opacity", "position", "position.x", "bounds",
    // "bounds.size", "transform", "transform.scale", "transform.rotation.z", "backgroundColor",
    // "cornerRadius", ...). Unknown keys read as empty and ignore writes.
    virtual AnimationValue valueForKey(const std::string& key) const;
    virtual void setValueForKey(const std::string& key, const AnimationValue& value);
    // What is drawn now: the model value, or the value of a running animation of that key.
    AnimationValue presentationValue(const std::string& key) const;
    double presentationOpacity() const;
    AffineTransform presentationTransform() const;
    Point presentationPosition() const;
    Rect presentationBounds() const;

    // Maps this layer's bounds coordinates into its superlayer's (model values).
    AffineTransform transformToSuperlayer() const;
    // Into `ancestor`'s coordinates (or the root's when null or not an ancestor).
    AffineTransform transformToAncestor(const Layer* ancestor) const;

    // Draws this layer and its sublayers as placed in its superlayer's coordinates.
    void render(gfx::Context& context) const;
    // Draws its content and sublayers in its own bounds coordinates (position and transform
    // left out), as a snapshot does.
    void renderContent(gfx::Context& context) const;
    // Subclasses draw their own content here (bounds coordinates).
    virtual void drawInContext(gfx::Context& context) const;

    void setNeedsDisplay() {}  // layers are drawn afresh at every render

  protected:
    // Records a change of an animatable property for view animation blocks.
    void changed(const std::string& key, const AnimationValue& from, const AnimationValue& to);
    // The outline used for a shadow when no shadow path is set (null: none).
    virtual std::optional<gfx::Path> defaultShadowPath() const;

  private:
    void stopAnimation(const std::shared_ptr<Animation>& animation, bool finished);
    void finishAnimation(const std::string& key, const std::shared_ptr<Animation>& animation);
    AnimationValue presentationOf(const std::string& key, const AnimationValue& model) const;

    Rect bounds_;
    Point position_;
    Point anchorPoint_{0.5, 0.5};
    AffineTransform transform_;
    double zPosition_ = 0;
    std::optional<Color> background_;
    double opacity_ = 1;
    bool hidden_ = false;
    bool masksToBounds_ = false;
    double cornerRadius_ = 0;
    double borderWidth_ = 0;
    Color borderColor_ = Color::black();
    Color shadowColor_ = Color::black();
    double shadowOpacity_ = 0;
    Size shadowOffset_{0, -3};
    double shadowRadius_ = 3;
    std::optional<gfx::Path> shadowPath_;
    Image contents_;
    ContentMode contentsGravity_ = ContentMode::ScaleToFill;
    std::string name_;

    Layer* superlayer_ = nullptr;  // cleared by the superlayer when it lets go
    std::vector<std::shared_ptr<Layer>> sublayers_;
    LayerDelegate* delegate_ = nullptr;
    std::vector<std::pair<std::string, std::shared_ptr<Animation>>> animations_;
    uint64_t animationSerial_ = 0;
};

// A layer that draws a path: fill, stroke (width, caps, joins, dashes) and the visible share of
// the stroke from strokeStart to strokeEnd.
class ShapeLayer : public Layer {
  public:
    static std::shared_ptr<ShapeLayer> make() { return std::make_shared<ShapeLayer>(); }

    const gfx::Path& path() const { return path_; }
    void setPath(gfx::Path p);
    std::optional<Color> fillColor() const { return fillColor_; }
    void setFillColor(std::optional<Color> c);
    std::optional<Color> strokeColor() const { return strokeColor_; }
    void setStrokeColor(std::optional<Color> c);
    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double w);
    gfx::LineCap lineCap() const { return lineCap_; }
    void setLineCap(gfx::LineCap c) { lineCap_ = c; }
    gfx::LineJoin lineJoin() const { return lineJoin_; }
    void setLineJoin(gfx::LineJoin j) { lineJoin_ = j; }
    double miterLimit() const { return miterLimit_; }
    void setMiterLimit(double m) { miterLimit_ = m; }
    const std::vector<double>& lineDashPattern() const { return dash_; }
    void setLineDashPattern(std::vector<double> d) { dash_ = std::move(d); }
    double lineDashPhase() const { return dashPhase_; }
    void setLineDashPhase(double p) { dashPhase_ = p; }
    gfx::FillRule fillRule() const { return fillRule_; }
    void setFillRule(gfx::FillRule r) { fillRule_ = r; }
    double strokeStart() const { return strokeStart_; }
    void setStrokeStart(double s);
    double strokeEnd() const { return strokeEnd_; }
    void setStrokeEnd(double e);

    AnimationValue valueForKey(const std::string& key) const override;
    void setValueForKey(const std::string& key, const AnimationValue& value) override;
    void drawInContext(gfx::Context& context) const override;

  protected:
    std::optional<gfx::Path> defaultShadowPath() const override;

  private:
    gfx::Path path_;
    std::optional<Color> fillColor_ = Color::black();
    std::optional<Color> strokeColor_;
    double lineWidth_ = 1;
    gfx::LineCap lineCap_ = gfx::LineCap::Butt;
    gfx::LineJoin lineJoin_ = gfx::LineJoin::Miter;
    double miterLimit_ = 10;
    std::vector<double> dash_;
    double dashPhase_ = 0;
    gfx::FillRule fillRule_ = gfx::FillRule::NonZero;
    double strokeStart_ = 0, strokeEnd_ = 1;
};

// A layer filled with a gradient between unit-square points of its bounds.
class GradientLayer : public Layer {
  public:
    enum class Type { Axial, Radial };
    static std::shared_ptr<GradientLayer> make() { return std::make_shared<GradientLayer>(); }

    const std::vector<Color>& colors() const { return colors_; }
    void setColors(std::vector<Color> c) { colors_ = std::move(c); }
    const std::vector<double>& locations() const { return locations_; }
    void setLocations(std::vector<double> l) { locations_ = std::move(l); }
    Point startPoint() const { return start_; }
    void setStartPoint(Point p) { start_ = p; }
    Point endPoint() const { return end_; }
    void setEndPoint(Point p) { end_ = p; }
    Type type() const { return type_; }
    void setType(Type t) { type_ = t; }

    void drawInContext(gfx::Context& context) const override;

  private:
    std::vector<Color> colors_;
    std::vector<double> locations_;
    Point start_{0.5, 0}, end_{0.5, 1};
    Type type_ = Type::Axial;
};

}  // namespace ui
