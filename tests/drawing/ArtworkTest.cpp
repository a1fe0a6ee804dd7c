// The pictures built into the program, decoded the way a reader of the resource would: each row
// of the artwork table exists at its exact size, and the pictures whose pixels the program relies
// on (the wait tint, the splash's transparency, the login popup's colour key) hold those pixels.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "platform/GLibHandles.h"
#include "platform/Resources.h"
#include "res/Artwork.h"
#include "ui/PictureScale.h"

// The program's bundle (glib-compile-resources --c-name orvenna_resources, res/CMakeLists.txt),
// apart from the tests' own resources that the same process carries.
extern "C" GResource* orvenna_resources_get_resource(void);

namespace {

using PixbufPtr = platform::GObjectPtr<GdkPixbuf>;
using PixbufLoaderPtr = platform::GObjectPtr<GdkPixbufLoader>;

struct Rgba {
    int r = 0;
    int g = 0;
    int b = 0;
    int a = 255;
};

// One resource decoded as PNG (every picture of the program is stored as PNG, the bitmap and
// the icon included).
class Picture {
public:
    // Fails the current test (and gives nothing) when the resource is missing or not a PNG.
    static std::optional<Picture> Load(const art::Picture& row) { return Load(row.type, row.id); }
    static std::optional<Picture> Load(std::string_view type, int id) {
        const auto bytes = platform::LoadResourceBytes(type, id);
        if (!bytes) {
            ADD_FAILURE() << "no resource /res/" << type << "/" << id;
            return std::nullopt;
        }
        GError* raw = nullptr;
        PixbufLoaderPtr loader(gdk_pixbuf_loader_new_with_type("png", &raw));
        if (!loader) {
            ADD_FAILURE() << "no PNG decoder: " << platform::GErrorPtr(raw)->message;
            return std::nullopt;
        }
        bool decoded = gdk_pixbuf_loader_write(loader.get(), bytes->Data(), bytes->Size(), &raw);
        if (decoded) {
            decoded = gdk_pixbuf_loader_close(loader.get(), &raw);
        } else {
            // a loader must be closed before it goes, even after a failed write
            gdk_pixbuf_loader_close(loader.get(), nullptr);
        }
        const platform::GErrorPtr error(raw);
        if (!decoded) {
            ADD_FAILURE() << "/res/" << type << "/" << id
                          << " is not a PNG: " << (error ? error->message : "");
            return std::nullopt;
        }
        Picture picture;
        picture.m_pixbuf.reset(
            GDK_PIXBUF(g_object_ref(gdk_pixbuf_loader_get_pixbuf(loader.get()))));
        picture.m_storedColourType = bytes->Size() > 25 ? bytes->Data()[25] : -1;
        return picture;
    }

    int Width() const { return gdk_pixbuf_get_width(m_pixbuf.get()); }
    int Height() const { return gdk_pixbuf_get_height(m_pixbuf.get()); }
    bool HasAlpha() const { return gdk_pixbuf_get_has_alpha(m_pixbuf.get()); }
    // The colour type byte of the PNG header, as stored (2 RGB, 6 RGBA, ...).
    int StoredColourType() const { return m_storedColourType; }

    Rgba At(int x, int y) const {
        const int channels = gdk_pixbuf_get_n_channels(m_pixbuf.get());
        const std::uint8_t* p = gdk_pixbuf_read_pixels(m_pixbuf.get()) +
                                y * gdk_pixbuf_get_rowstride(m_pixbuf.get()) + x * channels;
        return Rgba{p[0], p[1], p[2], channels == 4 ? p[3] : 255};
    }

    // Brightness of the whole picture as it shows over black: the mean of (r + g + b) * alpha.
    double Brightness() const {
        double sum = 0;
        for (int y = 0; y < Height(); ++y) {
            for (int x = 0; x < Width(); ++x) {
                const Rgba c = At(x, y);
                sum += (c.r + c.g + c.b) * (c.a / 255.0);
            }
        }
        return sum / (Width() * Height());
    }

private:
    PixbufPtr m_pixbuf;
    int m_storedColourType = -1;
};

std::string Describe(const Rgba& c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(c.a) + ")";
}

// Every row of res/artwork.table, as the header generated from it names it: the picture the
// build rendered for it is in the bundle at every scale of the table, decodes, and has the
// row's size times the scale. The size is read from the decoded PNG, so a rule that renders a
// picture at any other size fails here.
TEST(ArtworkTest, EveryPictureExistsAtItsExactSizeAtEveryScale) {
    static_assert(art::kScales.size() == 2 && art::kScales[1] == 2, "1x and 2x pictures");
    for (const int scale : art::kScales) {
        for (const art::Picture& row : art::kAllPictures) {
            const std::string type = ui::ScaledResourceType(row.type, scale);
            SCOPED_TRACE(type + " " + std::to_string(row.id));
            const auto picture = Picture::Load(type, row.id);
            if (!picture) {
                continue;
            }
            EXPECT_EQ(picture->Width(), row.width * scale);
            EXPECT_EQ(picture->Height(), row.height * scale);
        }
    }
}

// The bundle holds no picture that the table does not name (a stale or hand-added entry).
TEST(ArtworkTest, TheBundleHoldsExactlyTheTablesPictures) {
    std::set<std::string> named;
    std::set<std::string> types;
    for (const art::Picture& row : art::kAllPictures) {
        EXPECT_TRUE(named.insert(std::string(row.type) + "/" + std::to_string(row.id)).second)
            << row.type << " " << row.id << " is named twice";
        types.insert(std::string(row.type));
    }
    std::set<std::string> stored;
    for (const std::string& type : types) {
        const std::string folder = "/res/" + type;
        GError* raw = nullptr;
        char** children = g_resource_enumerate_children(
            orvenna_resources_get_resource(), folder.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, &raw);
        const platform::GErrorPtr error(raw);
        ASSERT_NE(children, nullptr) << folder << ": " << (error ? error->message : "");
        for (char** child = children; *child != nullptr; ++child) {
            stored.insert(type + "/" + *child);
        }
        g_strfreev(children);
    }
    EXPECT_EQ(stored, named);
}

TEST(ArtworkTest, MissingIdsAndWrongTypesAreAbsent) {
    static_assert(art::kLoginPopup.type == "BITMAP" && art::kSplash.type == "PNG");
    EXPECT_FALSE(platform::LoadResourceBytes("PNG", 205));
    EXPECT_FALSE(platform::LoadResourceBytes("PNG", art::kLoginPopup.id)) << "it is a BITMAP";
    EXPECT_FALSE(platform::LoadResourceBytes("BITMAP", art::kSplash.id)) << "it is a PNG";
    EXPECT_FALSE(platform::LoadResourceBytes("ICON", 272));
}

TEST(ArtworkTest, WaitTintIsBlackAtAlpha230) {
    const auto tint = Picture::Load(art::kWaitTint);
    ASSERT_TRUE(tint);
    ASSERT_TRUE(tint->HasAlpha());
    const Rgba c = tint->At(0, 0);
    EXPECT_EQ(Describe(c), Describe(Rgba{0, 0, 0, 230}));
}

TEST(ArtworkTest, SplashIsShapedByATransparentMargin) {
    const auto splash = Picture::Load(art::kSplash);
    ASSERT_TRUE(splash);
    ASSERT_TRUE(splash->HasAlpha());
    const int w = splash->Width();
    const int h = splash->Height();
    EXPECT_EQ(splash->At(0, 0).a, 0);
    EXPECT_EQ(splash->At(w - 1, 0).a, 0);
    EXPECT_EQ(splash->At(0, h - 1).a, 0);
    EXPECT_EQ(splash->At(w - 1, h - 1).a, 0);

    long clear = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            clear += splash->At(x, y).a == 0 ? 1 : 0;
        }
    }
    const double share = static_cast<double>(clear) / (static_cast<double>(w) * h);
    EXPECT_GE(share, 0.15);
    EXPECT_LE(share, 0.40);

    // Where the login popup is see-through (its top 9 rows and its strip from x = 417), the
    // splash shows: it must be drawn there, not a hole in the window.
    for (const auto& [x, y] :
         {std::pair{562, 117}, {800, 125}, {979, 117}, {1026, 300}, {1026, 501}}) {
        EXPECT_EQ(splash->At(x, y).a, 255) << "at " << x << "," << y;
    }
}

bool IsKeyGreen(const Rgba& c) {
    return c.r == 0 && c.g == 255 && c.b == 0;
}
bool IsGreenish(const Rgba& c) {
    return c.g > 200 && c.r < 60 && c.b < 60;
}

// At both scales: the 2x picture is keyed the same way, its see-through parts twice as large.
TEST(ArtworkTest, LoginPopupBackgroundKeysExactlyItsSeeThroughParts) {
    for (const int scale : art::kScales) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        const auto page = Picture::Load(ui::ScaledResourceType(art::kLoginPopup.type, scale),
                                        art::kLoginPopup.id);
        ASSERT_TRUE(page);
        EXPECT_FALSE(page->HasAlpha());
        EXPECT_EQ(page->StoredColourType(), 2) << "stored as RGB";

        // count and first place of: see-through pixels that are not the key, page pixels near it
        struct Faults {
            int count = 0;
            std::string first;
        } wrongKey, strayGreen;
        for (int y = 0; y < page->Height(); ++y) {
            for (int x = 0; x < page->Width(); ++x) {
                const Rgba c = page->At(x, y);
                const bool seeThrough = y < 9 * scale || x >= 417 * scale;
                if (seeThrough ? !IsKeyGreen(c) : IsGreenish(c)) {
                    Faults& faults = seeThrough ? wrongKey : strayGreen;
                    if (faults.count++ == 0) {
                        faults.first =
                            std::to_string(x) + "," + std::to_string(y) + " " + Describe(c);
                    }
                }
            }
        }
        EXPECT_EQ(wrongKey.count, 0)
            << "see-through pixels that are not (0,255,0), first at " << wrongKey.first;
        EXPECT_EQ(strayGreen.count, 0)
            << "greenish pixels on the page, first at " << strayGreen.first;
    }
}

TEST(ArtworkTest, LoginPopupButtonsHaveClearCornersAndHardEdges) {
    for (const art::Picture& row :
         {art::kPopupMinimize.normal, art::kPopupMinimize.hover, art::kPopupMinimize.pressed,
          art::kPopupClose.normal, art::kPopupClose.hover, art::kPopupClose.pressed}) {
        SCOPED_TRACE("PNG " + std::to_string(row.id));
        const auto button = Picture::Load(row);
        if (!button) {
            continue;
        }
        ASSERT_TRUE(button->HasAlpha());
        const int w = button->Width();
        const int h = button->Height();
        EXPECT_EQ(button->At(0, 0).a, 0);
        EXPECT_EQ(button->At(w - 1, 0).a, 0);
        EXPECT_EQ(button->At(0, h - 1).a, 0);
        EXPECT_EQ(button->At(w - 1, h - 1).a, 0);
        // They are painted over the popup's colour key: a half-transparent pixel would mix
        // with the green into a fringe.
        int soft = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const int a = button->At(x, y).a;
                soft += (a != 0 && a != 255) ? 1 : 0;
            }
        }
        EXPECT_EQ(soft, 0) << "pixels neither transparent nor opaque";
    }
}

TEST(ArtworkTest, PressedButtonsAreDarkerThanResting) {
    // The message box's buttons show their lit hover picture while held, so they are not here.
    constexpr art::ButtonFamily kButtons[] = {
        art::kWindowClose, art::kWindowMaximize, art::kWindowRestore, art::kWindowMinimize,
        art::kFullScreen,  art::kBossKey,        art::kClearCache,    art::kRefresh,
        art::kServers,     art::kPopupMinimize,  art::kPopupClose,
    };
    for (const art::ButtonFamily& button : kButtons) {
        SCOPED_TRACE("PNG " + std::to_string(button.normal.id) + " / " +
                     std::to_string(button.pressed.id));
        const auto normal = Picture::Load(button.normal);
        const auto pressed = Picture::Load(button.pressed);
        if (normal && pressed) {
            EXPECT_LT(pressed->Brightness(), normal->Brightness());
        }
    }
}

// The caption strip is the left end, the middle tile repeated, then the right end: where they
// meet, their columns must be the same or a seam shows across the window's top.
TEST(ArtworkTest, CaptionEndsMeetTheMiddleTileWithoutASeam) {
    const auto middle = Picture::Load(art::kCaptionMiddle);
    const auto left = Picture::Load(art::kCaptionLeft);
    const auto right = Picture::Load(art::kCaptionRight);
    ASSERT_TRUE(middle && left && right);
    for (int y = 0; y < middle->Height(); ++y) {
        SCOPED_TRACE("row " + std::to_string(y));
        EXPECT_EQ(Describe(left->At(left->Width() - 1, y)), Describe(middle->At(0, y)));
        EXPECT_EQ(Describe(right->At(0, y)), Describe(middle->At(0, y)));
    }
}

// The four spinner frames are one turn: each is the one before turned a quarter clockwise.
TEST(ArtworkTest, SpinnerFramesStepAQuarterTurn) {
    static_assert(art::kSpinnerFrames.size() == 4);
    std::optional<Picture> frames[4];
    for (int i = 0; i < 4; ++i) {
        frames[i] = Picture::Load(art::kSpinnerFrames[i]);
        ASSERT_TRUE(frames[i]);
    }
    const int n = frames[0]->Width();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        const Picture& from = *frames[i];
        const Picture& to = *frames[(i + 1) % 4];
        int worst = 0;
        int changed = 0;
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                // a quarter turn clockwise takes (x, y) to (n - 1 - y, x)
                const Rgba a = from.At(x, y);
                const Rgba b = to.At(n - 1 - y, x);
                worst = std::max(worst, std::abs(a.a - b.a));
                changed += from.At(x, y).a != to.At(x, y).a ? 1 : 0;
            }
        }
        // Edges are anti-aliased, which a pixel grid does not turn exactly.
        EXPECT_LE(worst, 8);
        EXPECT_GT(changed, 20) << "the frame must differ from the next";
    }
}

}  // namespace
