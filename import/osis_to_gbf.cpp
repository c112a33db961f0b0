#include "import/osis_to_gbf.h"

#include <cstdint>
#include <vector>

#include "import/osis_tag.h"

namespace lectoran::import {
namespace {

// Appends text to a string, folding white space: a blank is written only
// between two pieces of text, never at the start, never twice.
struct Folder {
    std::string* s = nullptr;
    bool pending = false;

    void blank() { pending = true; }
    void flush_blank() {
        if (pending && !s->empty()) s->push_back(' ');
        pending = false;
    }
    void put(char c) {
        flush_blank();
        s->push_back(c);
    }
    void put(std::string_view text) {
        flush_blank();
        s->append(text);
    }
};

enum class Kind { Suppress, Keep, Note, Title };

// An element whose content is routed somewhere other than the verse text.
// `closer` is the end-tag name that closes it ("note", or "Rf" for GBF);
// `depth` counts nested elements of the same name.
struct Frame {
    std::string_view closer;
    bool gbf = false;
    int depth = 0;
    Kind kind = Kind::Suppress;
};

enum class Dest { None, Text, Note, Title };

bool is_break_element(std::string_view name) {
    static constexpr std::string_view breaks[] = {
        "l",    "lg",   "lb", "p",   "div",  "milestone", "chapter", "verse",
        "list", "item", "br", "row", "cell", "table",     "CM",      "CL",
    };
    for (std::string_view b : breaks)
        if (name == b) return true;
    return false;
}

void append_utf8(std::string& s, uint32_t cp) {
    if (cp < 0x80) {
        s.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        s.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        s.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        s.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        s.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Decodes the entity starting at `text[i]` == '&' into `decoded`; returns the
// length of the entity, or 0 when it is not one (the '&' is then literal).
size_t decode_entity(std::string_view text, size_t i, std::string& decoded) {
    size_t semi = text.find(';', i + 1);
    if (semi == std::string_view::npos || semi - i > 12) return 0;
    std::string_view name = text.substr(i + 1, semi - i - 1);
    decoded.clear();
    if (name == "amp") {
        decoded = "&";
    } else if (name == "lt") {
        decoded = "<";
    } else if (name == "gt") {
        decoded = ">";
    } else if (name == "quot") {
        decoded = "\"";
    } else if (name == "apos") {
        decoded = "'";
    } else if (name == "nbsp") {
        append_utf8(decoded, 0xA0);
    } else if (name.size() >= 2 && name[0] == '#') {
        uint32_t cp = 0;
        bool hex = name[1] == 'x' || name[1] == 'X';
        size_t k = hex ? 2 : 1;
        if (k >= name.size()) return 0;
        for (; k < name.size(); ++k) {
            char c = name[k];
            uint32_t digit;
            if (c >= '0' && c <= '9') {
                digit = static_cast<uint32_t>(c - '0');
            } else if (hex && c >= 'a' && c <= 'f') {
                digit = static_cast<uint32_t>(c - 'a' + 10);
            } else if (hex && c >= 'A' && c <= 'F') {
                digit = static_cast<uint32_t>(c - 'A' + 10);
            } else {
                return 0;
            }
            cp = cp * (hex ? 16 : 10) + digit;
            if (cp > 0x10FFFF) return 0;
        }
        if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
        append_utf8(decoded, cp);
    } else {
        return 0;
    }
    return semi - i + 1;
}

class Converter {
  public:
    Converter(const ConvertOptions& options, ConvertedVerse& out)
        : options_(options),
          out_(out),
          note_(scratch().note),
          entity_(scratch().entity),
          frames_(scratch().frames) {
        frames_.clear();
        out_.text.clear();
        out_.title.clear();
        out_.notes = 0;
        note_.clear();
        text_.s = &out_.text;
        title_.s = &out_.title;
        note_folder_.s = &note_;
    }

    void run(std::string_view osis) {
        decide_variant_rule(osis);
        update_dest();
        size_t i = 0;
        while (i < osis.size()) {
            char c = osis[i];
            if (c == '<') {
                size_t close = osis.find('>', i + 1);
                if (close == std::string_view::npos) break;  // an unclosed tag ends the entry
                handle_tag(parse_tag(osis.substr(i + 1, close - i - 1)));
                i = close + 1;
            } else if (c == '&') {
                size_t length = decode_entity(osis, i, entity_);
                if (length == 0) {
                    put_char('&');
                    ++i;
                } else {
                    for (char d : entity_)
                        put_char(d);
                    i += length;
                }
            } else {
                put_char(c);
                ++i;
            }
        }
        while (!frames_.empty())
            pop_frame();
    }

  private:
    void decide_variant_rule(std::string_view osis) {
        outside_suppressed_ = false;
        if (options_.variant == 0 || osis.find("x-variant") == std::string_view::npos) return;
        bool has1 = osis.find("subType=\"x-1\"") != std::string_view::npos;
        bool has2 = osis.find("subType=\"x-2\"") != std::string_view::npos;
        // Only one reading marked: the unmarked text is the other reading.
        if (has1 != has2) outside_suppressed_ = (has1 ? 1 : 2) == options_.variant;
    }

    Folder* folder() {
        switch (dest_) {
            case Dest::Text:
                return &text_;
            case Dest::Note:
                return &note_folder_;
            case Dest::Title:
                return &title_;
            case Dest::None:
                break;
        }
        return nullptr;
    }

    void put_char(char c) {
        Folder* f = folder();
        if (f == nullptr) return;
        unsigned char u = static_cast<unsigned char>(c);
        if (u <= ' ' || u == 0x7F) {
            f->blank();
        } else if (c == '<') {
            f->put("\xE2\x80\xB9");  // U+2039, never read as a tag
        } else if (upper_ > 0 && upper_nested_ == 0 && c >= 'a' && c <= 'z') {
            f->put(static_cast<char>(c - 'a' + 'A'));  // the divine name, as printed: LORD
        } else {
            f->put(c);
        }
    }

    void blank() {
        if (Folder* f = folder()) f->blank();
    }

    void update_dest() {
        if (back_matter_) {
            dest_ = Dest::None;
            return;
        }
        Dest d = outside_suppressed_ || in_preverse_ ? Dest::None : Dest::Text;
        for (const Frame& f : frames_) {
            if (f.kind == Kind::Suppress) {
                d = Dest::None;
                break;
            }
            if (f.kind == Kind::Keep && d == Dest::None) d = Dest::Text;
            if (f.kind == Kind::Note) d = Dest::Note;
            if (f.kind == Kind::Title && d != Dest::Note) d = Dest::Title;
        }
        dest_ = d;
    }

    bool inside(Kind kind) const {
        for (const Frame& f : frames_)
            if (f.kind == kind) return true;
        return false;
    }

    void push_frame(std::string_view closer, bool gbf, Kind kind) {
        // A note inside a note or a title, or a title inside a note, is dropped.
        if ((kind == Kind::Note || kind == Kind::Title) &&
            (inside(Kind::Note) || inside(Kind::Title)))
            kind = Kind::Suppress;
        if (kind == Kind::Note) {
            note_.clear();
            note_folder_.pending = false;
        }
        if (kind == Kind::Title) title_.blank();
        frames_.push_back(Frame{closer, gbf, 0, kind});
        update_dest();
    }

    void pop_frame() {
        Frame f = frames_.back();
        frames_.pop_back();
        update_dest();
        // A note belongs to the verse text only where that text is being kept.
        if (f.kind == Kind::Note && !note_.empty() && dest_ == Dest::Text) {
            text_.put("<RF>");
            out_.text.append(note_);
            out_.text.append("<Rf>");
            ++out_.notes;
        }
        if (f.kind == Kind::Title) title_.blank();
    }

    // Routes a tag to the open frame it closes or nests in, or by its kind.
    void handle_tag(const Tag& tag) {
        if (closes_or_nests_in_frame(tag)) return;
        if (tag.end) {
            handle_end_tag(tag);
        } else if (tag.name == "RF" || tag.name == "TS" || tag.name == "RX") {
            handle_gbf_token(tag.name);
        } else if (tag.empty) {
            handle_empty_tag(tag);
        } else {
            handle_start_tag(tag);
        }
    }

    // A tag of the innermost frame's own name: the end that closes it, or a
    // nested element of the same name. True when the tag was taken.
    bool closes_or_nests_in_frame(const Tag& tag) {
        if (frames_.empty()) return false;
        Frame& top = frames_.back();
        if (top.gbf) {
            if (tag.end || tag.name != top.closer) return false;
            pop_frame();
            return true;
        }
        if (tag.name != top.closer || tag.empty) return false;
        if (!tag.end) {
            ++top.depth;
        } else if (top.depth > 0) {
            --top.depth;
        } else {
            pop_frame();
        }
        return true;
    }

    void handle_end_tag(const Tag& tag) {
        if (tag.name == "title" && plain_titles_ > 0) {
            --plain_titles_;
            blank();
            return;
        }
        if (tag.name == "divineName" && upper_ > 0) {
            --upper_;
        } else if (upper_nested_ > 0) {
            --upper_nested_;
        }
        if (is_break_element(tag.name)) blank();
    }

    // GBF tokens: notes, headings and cross references.
    void handle_gbf_token(std::string_view name) {
        if (name == "RF") return push_frame("Rf", true, Kind::Note);
        if (name == "TS") return push_frame("Ts", true, Kind::Suppress);
        push_frame("Rx", true, Kind::Suppress);
    }

    void handle_empty_tag(const Tag& tag) {
        std::string_view name = tag.name;
        // A division opened after the end of the book's (a glossary
        // after the last verse) holds no verse text.
        if (name == "div" && !attribute(tag.body, "eID").empty() &&
            attribute(tag.body, "type") == "book") {
            book_ended_ = true;
        } else if (name == "div" && book_ended_ && !attribute(tag.body, "sID").empty()) {
            std::string_view type = attribute(tag.body, "type");
            if (type != "x-p" && type != "paragraph" && type != "book") {
                back_matter_ = true;
                update_dest();
            }
        }
        // The pre-verse part of an entry (headings, a speaker, a psalm
        // title) is shown before the verse, not in it; only a canonical
        // title there is kept, as the title.
        if (name == "div" && attribute(tag.body, "subType") == "x-preverse") {
            in_preverse_ = !attribute(tag.body, "sID").empty();
            update_dest();
        }
        if (is_break_element(name)) blank();
    }

    void handle_start_tag(const Tag& tag) {
        std::string_view name = tag.name;
        if (name == "divineName") {
            ++upper_;
            return;
        }
        if (upper_ > 0) ++upper_nested_;
        if (name == "note") {
            std::string_view type = attribute(tag.body, "type");
            bool cross = type == "crossReference" || type == "x-strongsMarkup";
            return push_frame("note", false, cross ? Kind::Suppress : Kind::Note);
        }
        if (name == "title") return start_title(tag);
        if (name == "reference" && attribute(tag.body, "type") == "annotateRef")
            return push_frame("reference", false, Kind::Suppress);
        if (name == "figure") return push_frame("figure", false, Kind::Suppress);
        if (name == "seg" && options_.variant != 0 && attribute(tag.body, "type") == "x-variant") {
            std::string_view sub = attribute(tag.body, "subType");
            bool keep = sub.size() == 3 && sub[0] == 'x' && sub[1] == '-' &&
                        sub[2] == static_cast<char>('0' + options_.variant);
            return push_frame("seg", false, keep ? Kind::Keep : Kind::Suppress);
        }
        if (is_break_element(name)) blank();
    }

    void start_title(const Tag& tag) {
        bool canonical = attribute(tag.body, "canonical") == "true";
        // A canonical title within the verse (an epistle's subscription)
        // is verse text; one before the verse (a psalm title) is the title.
        if (canonical && !in_preverse_ && attribute(tag.body, "type") != "psalm") {
            blank();
            ++plain_titles_;
            return;
        }
        push_frame("title", false, canonical ? Kind::Title : Kind::Suppress);
    }

    const ConvertOptions& options_;
    ConvertedVerse& out_;
    Folder text_;
    Folder title_;
    Folder note_folder_;
    // Buffers kept from call to call, so that a conversion allocates nothing
    // once they have grown.
    struct Scratch {
        std::string note;
        std::string entity;
        std::vector<Frame> frames;
    };
    static Scratch& scratch() {
        thread_local Scratch s;
        return s;
    }

    std::string& note_;
    std::string& entity_;
    std::vector<Frame>& frames_;
    Dest dest_ = Dest::Text;
    bool outside_suppressed_ = false;
    bool book_ended_ = false;
    bool back_matter_ = false;
    bool in_preverse_ = false;
    // Open <divineName> elements: the letters directly inside them (not those
    // of a word element within) are capitals, as in the printed text.
    int upper_ = 0;
    int upper_nested_ = 0;
    int plain_titles_ = 0;  // open canonical titles whose text is verse text
};

}  // namespace

void osis_to_gbf(std::string_view osis, const ConvertOptions& options, ConvertedVerse& out) {
    Converter converter(options, out);
    converter.run(osis);
}

}  // namespace lectoran::import
