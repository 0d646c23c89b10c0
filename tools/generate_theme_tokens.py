#!/usr/bin/env python3
"""Turns HaldenKit's token data (HaldenKit/Theme/Generated/*.schema, *.tsv) into C++.

Usage: generate_theme_tokens.py DATA_DIR OUTPUT_DIR
       generate_theme_tokens.py --list DATA_DIR OUTPUT_DIR   (the files it would write)

Reads tokens.schema (the token records), themes.tsv (the catalogue), palette.tsv (one cell per
theme and leaf) and scales.tsv (the size, spacing, typography and motion tables), checks them,
and writes headers with the record structs plus one source per theme, the scales and the leaf
visitor. Any fault (a missing, duplicate, unknown or unresolved token, an opacity applied to a
colour that is not opaque, a malformed cell) is reported as FILE:LINE: error: ... and the script
exits with status 1 without writing anything.
"""

import os
import re
import sys
from collections import OrderedDict

LEAF_KINDS = {
    "color": "Color",
    "shadow": "ShadowToken",
    "easing": "EasingToken",
    "number": "double",
    "length": "double",
    "optional-length": "std::optional<double>",
}

CPP_KEYWORDS = set(
    """alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t
    char16_t char32_t class compl concept const consteval constexpr constinit const_cast
    continue co_await co_return co_yield decltype default delete do double dynamic_cast else
    enum explicit export extern false float for friend goto if inline int long mutable
    namespace new noexcept not not_eq nullptr operator or or_eq private protected public
    register reinterpret_cast requires return short signed sizeof static static_assert
    static_cast struct switch template this thread_local throw true try typedef typeid
    typename union unsigned using virtual void volatile wchar_t while xor xor_eq""".split()
)

HEX_RE = re.compile(r"#[0-9A-Fa-f]{6}")
NUMBER_RE = re.compile(r"-?\d+(\.\d+)?")
FACTOR_RE = re.compile(r"\d+(\.\d+)?")


class DataError(Exception):
    pass


class Errors:
    def __init__(self):
        self.items = []

    def add(self, where, message):
        self.items.append(f"{where}: error: {message}")

    def fail_if_any(self):
        if self.items:
            raise DataError("\n".join(self.items))


def cpp_name(field):
    return field + "_" if field in CPP_KEYWORDS else field


# ---------------------------------------------------------------------------------------------
# Schema


class Schema:
    def __init__(self):
        self.records = OrderedDict()  # name -> list of (field, type)
        self.record_file = {}  # name -> header name
        self.record_where = {}
        self.files = OrderedDict()  # header -> [record names]
        self.roots = OrderedDict()  # root -> list of (field, type, accessor)

    def leaves(self, root):
        """(path, kind) of every leaf below a root, in declaration order."""
        out = []

        def walk(fields, prefix):
            for field, typ, *_ in fields:
                path = prefix + field
                if typ in self.records:
                    walk(self.records[typ], path + ".")
                else:
                    out.append((path, typ))

        walk(self.roots[root], "")
        return out


def read_schema(path, errors):
    schema = Schema()
    current_file = None
    current = None  # (kind, name)
    with open(path, encoding="utf-8") as f:
        for lineno, raw in enumerate(f, 1):
            where = f"{path}:{lineno}"
            line = raw.split("#", 1)[0].rstrip()
            if not line.strip():
                continue
            words = line.split()
            if not raw.startswith((" ", "\t")):
                if len(words) != 2 or words[0] not in ("file", "record", "root"):
                    errors.add(where, f"expected 'file NAME', 'record NAME' or 'root NAME', got '{line}'")
                    current = None
                    continue
                kind, name = words
                if kind == "file":
                    current_file = name
                    schema.files.setdefault(name, [])
                    current = None
                elif kind == "record":
                    if current_file is None:
                        errors.add(where, f"record {name} before any 'file' line")
                    if name in schema.records:
                        errors.add(where, f"duplicate record {name} (first at {schema.record_where[name]})")
                        current = None
                        continue
                    schema.records[name] = []
                    schema.record_where[name] = where
                    schema.record_file[name] = current_file
                    schema.files.setdefault(current_file, []).append(name)
                    current = ("record", name)
                else:
                    if name in schema.roots:
                        errors.add(where, f"duplicate root {name}")
                    schema.roots[name] = []
                    current = ("root", name)
                continue
            if current is None:
                errors.add(where, "field outside a record")
                continue
            if current[0] == "record" and len(words) != 2:
                errors.add(where, f"expected 'field type', got '{line.strip()}'")
                continue
            if current[0] == "root" and len(words) not in (2, 3):
                errors.add(where, f"expected 'field type [accessor]', got '{line.strip()}'")
                continue
            target = schema.records[current[1]] if current[0] == "record" else schema.roots[current[1]]
            if any(existing[0] == words[0] for existing in target):
                errors.add(where, f"duplicate field {words[0]} in {current[1]}")
                continue
            entry = tuple(words) + ((None,) if len(words) == 2 else ())
            target.append(entry + (where,))

    # Every field type names a record or a leaf kind; no record holds itself.
    for name, fields in list(schema.records.items()) + [(r, f) for r, f in schema.roots.items()]:
        if not fields:
            errors.add(schema.record_where.get(name, path), f"{name} has no fields")
        for field, typ, *rest in fields:
            if typ not in schema.records and typ not in LEAF_KINDS:
                errors.add(rest[-1], f"unknown type {typ} of {name}.{field}")
    schema.records = OrderedDict((k, [(f, t) for f, t, _, _ in v]) for k, v in schema.records.items())
    schema.roots = OrderedDict((k, [(f, t, a) for f, t, a, _ in v]) for k, v in schema.roots.items())
    for required in ("palette", "scales"):
        if required not in schema.roots:
            errors.add(path, f"missing 'root {required}'")
    errors.fail_if_any()

    state = {}

    def visit(name, chain):
        if state.get(name) == "done":
            return
        if state.get(name) == "active":
            errors.add(schema.record_where[name], "record cycle: " + " -> ".join(chain + [name]))
            return
        state[name] = "active"
        for _, typ in schema.records[name]:
            if typ in schema.records:
                visit(typ, chain + [name])
        state[name] = "done"

    for name in schema.records:
        visit(name, [])
    errors.fail_if_any()
    return schema


# ---------------------------------------------------------------------------------------------
# Tables


def read_table(path, errors, expect_columns=None):
    """Rows of a tab-separated table: header cells and a list of (lineno, token, cells)."""
    header = None
    rows = []
    with open(path, encoding="utf-8") as f:
        for lineno, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            cells = [c.strip() for c in line.split("\t")]
            if header is None:
                header = cells
                if expect_columns is not None and header[1:] != expect_columns:
                    errors.add(f"{path}:{lineno}", f"columns {header[1:]} do not match the catalogue {expect_columns}")
                continue
            if len(cells) != len(header):
                errors.add(f"{path}:{lineno}", f"{cells[0]}: {len(cells) - 1} cells, expected {len(header) - 1}")
                continue
            rows.append((lineno, cells[0], cells[1:]))
    if header is None:
        errors.add(path, "empty table")
    return header, rows


def read_catalogue(path, errors):
    header, rows = read_table(path, errors)
    errors.fail_if_any()
    if header != ["column", "name", "displayName", "isDark"]:
        errors.add(f"{path}:1", "expected columns: column name displayName isDark")
    themes = []
    seen = {}
    for lineno, column, (name, display, dark) in rows:
        where = f"{path}:{lineno}"
        if dark not in ("true", "false"):
            errors.add(where, f"isDark must be true or false, got '{dark}'")
        for kind, key in (("column", column), ("name", name)):
            if (kind, key) in seen:
                errors.add(where, f"duplicate theme {kind} '{key}' (first at line {seen[(kind, key)]})")
            seen[(kind, key)] = lineno
        themes.append({"column": column, "name": name, "displayName": display, "isDark": dark == "true"})
    errors.fail_if_any()
    return themes


def parse_colour_cell(cell):
    """('hex', digits, None) | ('hex', digits, factor) | ('clear',) | ('ref', token, factor)."""
    if cell == "clear":
        return ("clear",)
    body, _, factor = cell.partition("@")
    if _ and not FACTOR_RE.fullmatch(factor):
        raise ValueError(f"bad opacity factor '{factor}'")
    factor = float(factor) if _ else None
    if factor is not None and not 0 <= factor <= 1:
        raise ValueError(f"opacity factor {factor} outside 0...1")
    if body.startswith("="):
        if not re.fullmatch(r"[A-Za-z][\w.]*", body[1:]):
            raise ValueError(f"bad token reference '{body}'")
        return ("ref", body[1:], factor)
    if HEX_RE.fullmatch(body):
        return ("hex", body, factor)
    raise ValueError(f"bad colour '{cell}'")


def parse_easing(cell):
    parts = cell.split(",")
    if len(parts) != 4 or not all(NUMBER_RE.fullmatch(p) for p in parts):
        raise ValueError(f"bad easing '{cell}' (expected x1,y1,x2,y2)")
    return [float(p) for p in parts]


def parse_geometry(cell):
    parts = cell.split()
    if len(parts) != 5 or not all(NUMBER_RE.fullmatch(p) for p in parts[:4]) or parts[4] not in ("outer", "inset"):
        raise ValueError(f"bad shadow geometry '{cell}' (expected 'offsetX offsetY blur spread outer|inset')")
    return [float(p) for p in parts[:4]] + [parts[4] == "inset"]


class Palette:
    """Resolved palette: per theme, leaf path -> value."""

    def __init__(self, schema, themes, path, errors):
        self.themes = themes
        columns = [t["column"] for t in themes]
        _, rows = read_table(path, errors, columns)
        leaves = OrderedDict(schema.leaves("palette"))
        self.leaves = leaves
        cells = {}  # key -> (lineno, cells)
        layer_rows = {}  # shadow path -> {n: {'color': (lineno, cells), 'geometry': ...}}
        for lineno, token, row in rows:
            where = f"{path}:{lineno}"
            if token in cells:
                errors.add(where, f"duplicate token {token} (first at line {cells[token][0]})")
                continue
            cells[token] = (lineno, row)
            m = re.fullmatch(r"([\w.]+)#(\d+)\.(color|geometry)", token)
            base = m.group(1) if m else token
            if base not in leaves:
                errors.add(where, f"unknown token {base}")
                continue
            kind = leaves[base]
            if m:
                if kind != "shadow":
                    errors.add(where, f"{base} is a {kind}, not a shadow")
                    continue
                layer_rows.setdefault(base, {}).setdefault(int(m.group(2)), {})[m.group(3)] = (lineno, row)
            elif kind == "shadow":
                if any(c != "none" for c in row):
                    errors.add(where, f"{token}: a shadow row without a layer number takes 'none' in every cell")
                layer_rows.setdefault(base, {})
        for leaf, kind in leaves.items():
            if kind == "shadow":
                if leaf not in layer_rows:
                    errors.add(path, f"missing token {leaf} (no 'none' row and no layer rows)")
                elif leaf in cells and len(layer_rows[leaf]) > 0:
                    errors.add(f"{path}:{cells[leaf][0]}", f"{leaf} is 'none' but also has layer rows")
            elif leaf not in cells:
                errors.add(path, f"missing token {leaf}")
        errors.fail_if_any()

        # Shadow layers: numbered 1..n, each with a colour and a geometry row.
        for leaf, layers in layer_rows.items():
            numbers = sorted(layers)
            if numbers != list(range(1, len(numbers) + 1)):
                errors.add(path, f"{leaf}: layers {numbers} are not numbered 1..{len(numbers)}")
            for n in numbers:
                for part in ("color", "geometry"):
                    if part not in layers[n]:
                        errors.add(path, f"missing token {leaf}#{n}.{part}")
        errors.fail_if_any()

        self.values = [dict() for _ in themes]
        self.colour_where = {}
        raw_colours = {}  # key -> (where, [parsed per theme])
        for token, (lineno, row) in cells.items():
            where = f"{path}:{lineno}"
            m = re.fullmatch(r"([\w.]+)#(\d+)\.(color|geometry)", token)
            base = m.group(1) if m else token
            kind = "shadow-" + m.group(3) if m else leaves[base]
            parsed = []
            for ti, cell in enumerate(row):
                try:
                    if kind in ("color", "shadow-color"):
                        parsed.append(parse_colour_cell(cell))
                    elif kind == "shadow-geometry":
                        parsed.append(parse_geometry(cell))
                    elif kind == "easing":
                        parsed.append(parse_easing(cell))
                    elif kind == "number":
                        if not NUMBER_RE.fullmatch(cell):
                            raise ValueError(f"bad number '{cell}'")
                        parsed.append(float(cell))
                    elif kind == "shadow":
                        parsed.append(None)
                    else:
                        raise ValueError(f"a {kind} does not belong in the palette")
                except ValueError as e:
                    errors.add(where, f"{token} [{columns[ti]}]: {e}")
                    parsed.append(None)
            if kind in ("color", "shadow-color"):
                raw_colours[token] = (where, parsed)
            else:
                for ti, value in enumerate(parsed):
                    self.values[ti][token] = value
        errors.fail_if_any()

        # Resolve references within each theme; a factor needs an opaque target.
        for ti, column in enumerate(columns):
            resolved = {}

            def resolve(token, chain, where):
                if token in resolved:
                    return resolved[token]
                if chain and (token not in raw_colours or "#" in token):
                    errors.add(where, f"{chain[-1]} [{column}]: unresolved reference '{token}'")
                    return None
                if token in chain:
                    errors.add(where, f"[{column}]: reference cycle " + " -> ".join(chain + [token]))
                    return None
                tw, parsed = raw_colours[token]
                cell = parsed[ti]
                if cell[0] == "ref":
                    target = resolve(cell[1], chain + [token], tw)
                    if target is None:
                        return None
                    factor = cell[2]
                    if factor is not None:
                        if target[0] != "hex" or target[2] is not None:
                            errors.add(tw, f"{token} [{column}]: opacity {factor:g} applied to '{cell[1]}', which is not an opaque colour")
                            return None
                        value = ("hex", target[1], factor)
                    else:
                        value = target
                else:
                    value = cell
                resolved[token] = value
                return value

            for token, (where, _) in raw_colours.items():
                value = resolve(token, [], where)
                if value is not None:
                    self.values[ti][token] = value
        errors.fail_if_any()

        self.layer_counts = {leaf: len(layers) for leaf, layers in layer_rows.items()}


def read_scales(schema, path, errors):
    _, rows = read_table(path, errors)
    errors.fail_if_any()
    leaves = OrderedDict(schema.leaves("scales"))
    values = {}
    lines = {}
    for lineno, token, (cell,) in rows:
        where = f"{path}:{lineno}"
        if token in lines:
            errors.add(where, f"duplicate token {token} (first at line {lines[token]})")
            continue
        lines[token] = lineno
        if token not in leaves:
            errors.add(where, f"unknown token {token}")
            continue
        kind = leaves[token]
        try:
            if kind == "optional-length" and cell == "absent":
                values[token] = None
            elif kind in ("length", "optional-length", "number"):
                if not NUMBER_RE.fullmatch(cell):
                    raise ValueError(f"bad number '{cell}'")
                values[token] = float(cell)
            elif kind == "easing":
                values[token] = parse_easing(cell)
            else:
                raise ValueError(f"a {kind} does not belong in the scales")
        except ValueError as e:
            errors.add(where, f"{token}: {e}")
    for leaf in leaves:
        if leaf not in lines:
            errors.add(path, f"missing token {leaf}")
    errors.fail_if_any()
    return values


# ---------------------------------------------------------------------------------------------
# C++ output

BANNER = "// Generated by tools/generate_theme_tokens.py from HaldenKit/Theme/Generated; do not edit.\n"


def num(x):
    text = repr(float(x))
    return text[:-2] if text.endswith(".0") else text


def colour_expr(value):
    if value[0] == "clear":
        return "Color::clear()"
    expr = f'Color::fromHex(u"{value[1]}")'
    if value[2] is not None:
        expr += f".opacity({num(value[2])})"
    return expr


def header_for(schema, filename, registry_records):
    records = schema.files[filename]
    ordered = []
    done = set()

    def visit(name):
        if name in done:
            return
        done.add(name)
        for _, typ in schema.records[name]:
            if typ in schema.records and schema.record_file[typ] == filename:
                visit(typ)
        ordered.append(name)

    for name in records:
        visit(name)
    includes = set()
    kinds = set()
    for name in records:
        for _, typ in schema.records[name]:
            if typ in schema.records and schema.record_file[typ] != filename:
                includes.add(f'"HaldenKit/Theme/Generated/{schema.record_file[typ]}.h"')
            elif typ in LEAF_KINDS:
                kinds.add(typ)
    if "color" in kinds:
        includes.add('"HaldenKit/Theme/Color.h"')
    if "shadow" in kinds:
        includes.add('"HaldenKit/Theme/ShadowToken.h"')
    if "easing" in kinds:
        includes.add('"HaldenKit/Theme/EasingToken.h"')
    if "optional-length" in kinds:
        includes.add("<optional>")
    out = ["#pragma once", BANNER]
    out += [f"#include {i}" for i in sorted(includes)]
    if any(name in registry_records for name in records):
        out += ["#include <QString>", "#include <QStringView>", "#include <utility>", "#include <vector>"]
    out.append("")
    out.append("// Token records: plain values whose fields follow the declaration order of the data.")
    out.append("")
    for name in ordered:
        out.append(f"struct {name}\n{{")
        for field, typ in schema.records[name]:
            out.append(f"    {LEAF_KINDS.get(typ, typ)} {cpp_name(field)};")
        accessor = registry_records.get(name)
        if accessor == "normal":
            out.append("")
            out.append(f"    // The one filled table, registered as \"normal\".")
            out.append(f"    static const {name} &normal();")
            out.append(f"    // (name, table) pairs; the first is the fallback of named().")
            out.append(f"    static const std::vector<std::pair<QString, {name}>> &all();")
            out.append(f"    // The table registered under name (exact), else the first one.")
            out.append(f"    static const {name} &named(QStringView name);")
        elif accessor:
            out.append("")
            out.append(f"    static const {name} &{accessor}();")
        out.append("};\n")
    return "\n".join(out)


def initialiser(schema, typ, prefix, leaf_value, indent):
    pad = "    " * indent
    parts = []
    for field, ftyp in schema.records[typ]:
        path = prefix + field
        if ftyp in schema.records:
            inner = initialiser(schema, ftyp, path + ".", leaf_value, indent + 1)
            parts.append(f"{pad}    .{cpp_name(field)} = {inner}")
        else:
            parts.append(f"{pad}    .{cpp_name(field)} = {leaf_value(path, ftyp)}")
    return f"{typ}{{\n" + ",\n".join(parts) + f"\n{pad}}}"


def palette_leaf(palette, ti):
    values = palette.values[ti]

    def leaf(path, kind):
        if kind == "color":
            return colour_expr(values[path])
        if kind == "number":
            return num(values[path])
        if kind == "easing":
            return "EasingToken(" + ", ".join(num(v) for v in values[path]) + ")"
        if kind == "shadow":
            n = palette.layer_counts.get(path, 0)
            if n == 0:
                return "ShadowToken::none()"
            layers = []
            for i in range(1, n + 1):
                x, y, blur, spread, inset = values[f"{path}#{i}.geometry"]
                colour = colour_expr(values[f"{path}#{i}.color"])
                layers.append(
                    f"ShadowLayer{{.color = {colour}, .offsetX = {num(x)}, .offsetY = {num(y)}, "
                    f".blur = {num(blur)}, .spread = {num(spread)}, .inset = {'true' if inset else 'false'}}}"
                )
            return "ShadowToken{.layers = {" + ", ".join(layers) + "}}"
        raise AssertionError(kind)

    return leaf


PRAGMAS = "#pragma GCC diagnostic error \"-Wmissing-field-initializers\"\n"


def theme_source(schema, palette, ti):
    theme = palette.themes[ti]
    leaf = palette_leaf(palette, ti)
    args = [f'QStringLiteral("{theme["name"]}")', f'QStringLiteral("{theme["displayName"]}")',
            "true" if theme["isDark"] else "false"]
    for field, typ, _ in schema.roots["palette"]:
        args.append(initialiser(schema, typ, field + ".", leaf, 2))
    body = ",\n        ".join(args)
    return (
        f"{BANNER}\n#include \"HaldenKit/Theme/Theme.h\"\n\n{PRAGMAS}\n"
        f"const Theme &Theme::{theme['column']}()\n{{\n"
        f"    static const Theme theme(\n        {body});\n    return theme;\n}}\n"
    )


def scales_source(schema, values):
    out = [BANNER, '#include "HaldenKit/Theme/Theme.h"', "", PRAGMAS]

    def leaf(path, kind):
        value = values[path]
        if kind == "optional-length":
            return "std::nullopt" if value is None else f"std::optional<double>({num(value)})"
        if kind == "easing":
            return "EasingToken(" + ", ".join(num(v) for v in value) + ")"
        return num(value)

    for field, typ, accessor in schema.roots["scales"]:
        accessor = accessor or "normal"
        out.append(f"const {typ} &{typ}::{accessor}()\n{{")
        out.append(f"    static const {typ} table = {initialiser(schema, typ, field + '.', leaf, 1)};")
        out.append("    return table;\n}\n")
        if accessor == "normal":
            out.append(f"const std::vector<std::pair<QString, {typ}>> &{typ}::all()\n{{")
            out.append(f"    static const std::vector<std::pair<QString, {typ}>> registry{{")
            out.append(f"        {{QStringLiteral(\"normal\"), {typ}::normal()}}}};")
            out.append("    return registry;\n}\n")
            out.append(f"const {typ} &{typ}::named(QStringView name)\n{{")
            out.append("    for (const auto &entry : all()) {")
            out.append("        if (entry.first == name) {\n            return entry.second;\n        }\n    }")
            out.append("    return all().front().second;\n}\n")
    return "\n".join(out)


def leaves_source(schema):
    out = [BANNER, '#include "HaldenKit/Theme/ThemeLeaves.h"', "", "#include <string>", ""]
    colours = []
    shadows = []

    def walk(typ, prefix, access):
        for field, ftyp in schema.records[typ]:
            path, expr = prefix + field, f"{access}.{cpp_name(field)}"
            if ftyp in schema.records:
                walk(ftyp, path + ".", expr)
            elif ftyp == "color":
                colours.append((path, expr))
            elif ftyp == "shadow":
                shadows.append((path, expr))

    for field, typ, _ in schema.roots["palette"]:
        walk(typ, field + ".", f"theme.{field}")
    out.append("void ThemeLeaves::forEachColor(const Theme &theme, const ColorVisitor &visit)\n{")
    for path, expr in colours:
        out.append(f'    visit("{path}", {expr});')
    out.append("    forEachShadow(theme, [&](std::string_view path, const ShadowToken &token) {")
    out.append("        for (size_t i = 0; i < token.layers.size(); ++i) {")
    out.append('            visit(std::string(path) + "#" + std::to_string(i + 1), token.layers[i].color);')
    out.append("        }\n    });\n}\n")
    out.append("void ThemeLeaves::forEachShadow(const Theme &theme, const ShadowVisitor &visit)\n{")
    for path, expr in shadows:
        out.append(f'    visit("{path}", {expr});')
    out.append("}\n")
    return "\n".join(out)


def catalogue_source(themes):
    out = [BANNER, '#include "HaldenKit/Theme/Theme.h"', ""]
    out.append("const std::vector<Theme> &Theme::all()\n{")
    out.append("    static const std::vector<Theme> themes{")
    out.append(",\n".join(f"        Theme::{t['column']}()" for t in themes) + "};")
    out.append("    return themes;\n}\n")
    return "\n".join(out)


def generate(data_dir, out_dir):
    errors = Errors()
    schema = read_schema(os.path.join(data_dir, "tokens.schema"), errors)
    themes = read_catalogue(os.path.join(data_dir, "themes.tsv"), errors)
    palette = Palette(schema, themes, os.path.join(data_dir, "palette.tsv"), errors)
    scales = read_scales(schema, os.path.join(data_dir, "scales.tsv"), errors)

    registry_records = {typ: accessor or "normal" for _, typ, accessor in schema.roots["scales"]}
    files = {}
    for filename in schema.files:
        files[f"HaldenKit/Theme/Generated/{filename}.h"] = header_for(schema, filename, registry_records)
    for ti, theme in enumerate(themes):
        name = "Theme" + theme["column"][0].upper() + theme["column"][1:]
        files[f"HaldenKit/Theme/Generated/Themes/{name}.cpp"] = theme_source(schema, palette, ti)
    files["HaldenKit/Theme/Generated/Scales.cpp"] = scales_source(schema, scales)
    files["HaldenKit/Theme/Generated/ThemeLeavesTable.cpp"] = leaves_source(schema)
    files["HaldenKit/Theme/Generated/ThemeCatalogue.cpp"] = catalogue_source(themes)

    for rel, text in files.items():
        path = os.path.join(out_dir, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        old = None
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                old = f.read()
        if old != text:  # leave unchanged outputs alone so dependants do not rebuild
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
    return files


def list_outputs(data_dir, out_dir):
    """The files generate() writes, from the 'file' lines and the catalogue alone."""
    names = []
    with open(os.path.join(data_dir, "tokens.schema"), encoding="utf-8") as f:
        for line in f:
            words = line.split("#", 1)[0].split()
            if len(words) == 2 and words[0] == "file" and not line.startswith((" ", "\t")):
                names.append(f"HaldenKit/Theme/Generated/{words[1]}.h")
    with open(os.path.join(data_dir, "themes.tsv"), encoding="utf-8") as f:
        rows = [l.split("\t") for l in f if l.strip() and not l.startswith("#")]
    for row in rows[1:]:
        column = row[0].strip()
        names.append(f"HaldenKit/Theme/Generated/Themes/Theme{column[:1].upper()}{column[1:]}.cpp")
    for name in ("Scales.cpp", "ThemeLeavesTable.cpp", "ThemeCatalogue.cpp"):
        names.append(f"HaldenKit/Theme/Generated/{name}")
    return [os.path.join(out_dir, n) for n in names]


def main(argv):
    if len(argv) == 4 and argv[1] == "--list":
        print(";".join(list_outputs(argv[2], argv[3])))
        return 0
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        generate(argv[1], argv[2])
    except DataError as e:
        print(e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
