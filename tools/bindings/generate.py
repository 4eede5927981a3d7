#!/usr/bin/env python3
"""Writes the C++ Lua bindings of every registration unit from the one
description.

    generate.py DESCRIPTION.yaml OUT_DIR
    generate.py --outputs DESCRIPTION.yaml     (the files it writes, one a line)

The description lists every bound class (Lua base, engine class, header) and
every Lua function with its argument forms, written the way the class tables
read:  "(Node) | (Node, int) -> nothing",  "static () -> Node",
"(Node, bool = true) -> nothing".  Classes marked `pending` (their engine side
is not built yet) are described but not registered, and so is every function
whose forms need a pending class or kind.

The description's top level is the core unit (`module`, `classes`); `units`
adds further registration units, each with the Lua table it fills (`table`)
and its own classes. Classes of all units share the kinds: a class takes its
base or its arguments from its own unit first, then the core unit, then the
one other unit that has the name.

Output per unit: lua_<unit>_auto.h / .cpp with one native function per Lua
function, one lua_register_<unit>_X per class and register_all_<unit>, plus a
manifest of what was registered for the tests; and lua_binding_units.h / .cpp
listing every unit's manifest.
"""
import os
import re
import sys

import yaml

# kind -> (C++ type of the argument, converter call with {L} {i} {v} {fn})
ARG_KINDS = {
    "int": ("int", "luaval_to_int32({L}, {i}, &{v}, {fn})"),
    "uint": ("unsigned int", "luaval_to_uint32({L}, {i}, &{v}, {fn})"),
    "ushort": ("unsigned short", "luaval_to_ushort({L}, {i}, &{v}, {fn})"),
    "long": ("ssize_t", "luaval_to_ssize({L}, {i}, &{v}, {fn})"),
    "number": ("double", "luaval_to_number({L}, {i}, &{v}, {fn})"),
    "bool": ("bool", "luaval_to_boolean({L}, {i}, &{v}, {fn})"),
    "string": ("std::string", "luaval_to_std_string({L}, {i}, &{v}, {fn})"),
    "Vec2": ("ge::Vec2", "luaval_to_vec2({L}, {i}, &{v}, {fn})"),
    "Vec3": ("ge::Vec3", "luaval_to_vec3({L}, {i}, &{v}, {fn})"),
    "Vec4": ("ge::Vec4", "luaval_to_vec4({L}, {i}, &{v}, {fn})"),
    "Size": ("ge::Size", "luaval_to_size({L}, {i}, &{v}, {fn})"),
    "Rect": ("ge::Rect", "luaval_to_rect({L}, {i}, &{v}, {fn})"),
    "Color3B": ("ge::Color3B", "luaval_to_color3b({L}, {i}, &{v}, {fn})"),
    "Color4B": ("ge::Color4B", "luaval_to_color4b({L}, {i}, &{v}, {fn})"),
    "Color4F": ("ge::Color4F", "luaval_to_color4f({L}, {i}, &{v}, {fn})"),
    "BlendFunc": ("ge::BlendFunc", "luaval_to_blendfunc({L}, {i}, &{v}, {fn})"),
    "Mat4": ("ge::Mat4", "luaval_to_mat4({L}, {i}, &{v}, {fn})"),
    "AffineTransform": ("ge::AffineTransform", "luaval_to_affinetransform({L}, {i}, &{v}, {fn})"),
    "Value": ("ge::Value", "luaval_to_gevalue({L}, {i}, &{v}, {fn})"),
    "ValueMap": ("ge::ValueMap", "luaval_to_gevaluemap({L}, {i}, &{v}, {fn})"),
    "ValueVector": ("ge::ValueVector", "luaval_to_gevaluevector({L}, {i}, &{v}, {fn})"),
    "ValueMapIntKey": ("ge::ValueMapIntKey", "luaval_to_gevaluemapintkey({L}, {i}, &{v}, {fn})"),
    "strings": ("std::vector<std::string>", "luaval_to_std_vector_string({L}, {i}, &{v}, {fn})"),
    "floats": ("std::vector<float>", "luaval_to_std_vector_float({L}, {i}, &{v}, {fn})"),
    "ints": ("std::vector<int>", "luaval_to_std_vector_int({L}, {i}, &{v}, {fn})"),
    "FontDefinition": ("ge::FontDefinition", "luaval_to_fontdefinition({L}, {i}, &{v}, {fn})"),
    "TTFConfig": ("ge::TTFConfig", "luaval_to_ttfconfig({L}, {i}, &{v}, {fn})"),
    # Needs the header manual/LuaPhysicsConversions.h among the class's includes.
    "PhysicsMaterial": ("ge::PhysicsMaterial", "luaval_to_physics_material({L}, {i}, &{v}, {fn})"),
    "function": ("int", None),
    "any": (None, None),
}

# kind -> pusher of the result `ret`
RESULT_KINDS = {
    "nothing": None,
    "bool": "tolua_pushboolean(L, static_cast<bool>(ret));",
    "number": "tolua_pushnumber(L, ge::lua::toLuaNumber(ret));",
    "string": "ge::lua::pushString(L, ret);",
    "Vec2": "vec2_to_luaval(L, ret);",
    "Vec3": "vec3_to_luaval(L, ret);",
    "Vec4": "vec4_to_luaval(L, ret);",
    "Size": "size_to_luaval(L, ret);",
    "Rect": "rect_to_luaval(L, ret);",
    "Color3B": "color3b_to_luaval(L, ret);",
    "Color4B": "color4b_to_luaval(L, ret);",
    "Color4F": "color4f_to_luaval(L, ret);",
    "BlendFunc": "blendfunc_to_luaval(L, ret);",
    "Mat4": "mat4_to_luaval(L, ret);",
    "AffineTransform": "affinetransform_to_luaval(L, ret);",
    "ValueMap": "gevaluemap_to_luaval(L, ret);",
    "ValueVector": "gevaluevector_to_luaval(L, ret);",
    "ValueMapIntKey": "gevaluemapintkey_to_luaval(L, ret);",
    "Value": "gevalue_to_luaval(L, ret);",
    "strings": "std_vector_string_to_luaval(L, ret);",
    "TTFConfig": "ttfconfig_to_luaval(L, ret);",
    "PhysicsMaterial": "physics_material_to_luaval(L, ret);",
    # An engine value scripts have no class for: nil, as one result.
    "nil": "(void)ret; lua_pushnil(L);",
    # A pointer to contact data; nil when the engine has none.
    "PhysicsContactData": "if (ret) physics_contactdata_to_luaval(L, ret); else lua_pushnil(L);",
}

# Wrong-count texts of the three binding kinds.
FMT_INSTANCE = r'"%s has wrong number of arguments: %d, was expecting %d \n"'
FMT_STATIC = r'"%s has wrong number of arguments: %d, was expecting %d\n "'
FMT_STATIC_OVERLOADED = r'"%s has wrong number of arguments: %d, was expecting %d"'


class DescriptionError(Exception):
    pass


def contained_name(kind):
    """The class a container kind holds: "{T}" (a list) and "{string: T}"
    (a map keyed by name, a result only); other kinds as they are."""
    if kind.startswith("{") and kind.endswith("}"):
        inner = kind[1:-1].strip()
        if inner.startswith("string:"):
            return inner[len("string:"):].strip()
        return inner
    return kind


def split_top_level(text):
    """The parameters of a form: commas inside a default value's brackets
    ("Size = ge::Size(2, -2)") do not separate."""
    parts, depth, start = [], 0, 0
    for i, ch in enumerate(text):
        if ch in "([{":
            depth += 1
        elif ch in ")]}":
            depth -= 1
        elif ch == "," and depth == 0:
            parts.append(text[start:i])
            start = i + 1
    parts.append(text[start:])
    return parts


class Param:
    def __init__(self, kind, default=None):
        # "unconverted K": a K parameter that has no converter, so the form's
        # conversion always fails (the binding raises its conversion error).
        self.unconverted = kind.startswith("unconverted ")
        self.kind = kind[len("unconverted "):].strip() if self.unconverted else kind
        # "required T": an object the engine uses without checking it, so
        # nil fails the conversion too.
        self.required = self.kind.startswith("required ")
        if self.required:
            self.kind = self.kind[len("required "):].strip()
        self.default = default


class Function:
    def __init__(self, cls, lua_name, spec):
        self.cls = cls
        self.lua_name = lua_name
        if isinstance(spec, str):
            spec = {"sig": spec}
        self.sig = spec["sig"]
        self.member = spec.get("member", lua_name)
        # `doc`: the line on behaviour the API reference shows beside the
        # form; `check`: Lua statements that hold when the line is true (the
        # reference's check runs them in the client).
        self.doc = spec.get("doc")
        self.check = spec.get("check")
        self.expect = spec.get("expect")
        self.calls = spec.get("call")
        self.pending = bool(spec.get("pending", False))
        # `count_text: instance`: a class function whose wrong-count text is
        # the instance one (" \n" at the end).
        self.count_text = spec.get("count_text")
        if self.count_text not in (None, "instance"):
            raise DescriptionError(f"{cls.name}.{lua_name}: count_text takes only instance")
        # `until_built: nil`: the result's class is not built yet; the
        # binding checks its arguments and returns nil.
        self.until_built = spec.get("until_built")
        if self.until_built not in (None, "nil"):
            raise DescriptionError(f"{cls.name}.{lua_name}: until_built takes only nil")
        self.parse_signature(self.sig)
        if self.calls is not None and not isinstance(self.calls, list):
            self.calls = [self.calls] * len(self.forms)
        if self.calls is not None and len(self.calls) != len(self.forms):
            raise DescriptionError(f"{cls.name}.{lua_name}: {len(self.calls)} calls for {len(self.forms)} forms")
        self.optional = len(self.forms) == 1 and any(p.default is not None for p in self.forms[0])
        if self.expect is None:
            if self.optional:
                self.expect = sum(1 for p in self.forms[0] if p.default is None)
            else:
                self.expect = len(self.forms[-1])

    def parse_signature(self, sig):
        m = re.fullmatch(r"\s*(static\s+|new\s+)?(.*?)\s*->\s*(\S.*?)\s*", sig)
        if not m:
            raise DescriptionError(f"{self.cls.name}.{self.lua_name}: bad signature '{sig}'")
        self.kind = (m.group(1) or "").strip() or "instance"
        self.result = m.group(3)
        self.forms = []
        for form in m.group(2).split("|"):
            form = form.strip()
            if not (form.startswith("(") and form.endswith(")")):
                raise DescriptionError(f"{self.cls.name}.{self.lua_name}: bad form '{form}'")
            inner = form[1:-1].strip()
            params = []
            if inner:
                for part in split_top_level(inner):
                    kind, _, default = part.partition("=")
                    params.append(Param(kind.strip(), default.strip() or None))
            self.forms.append(params)

    @property
    def binding_name(self):
        suffix = "constructor" if self.kind == "new" else self.member
        return f"lua_{self.cls.unit.name}_{self.cls.name}_{suffix}"

    @property
    def message_name(self):
        member = self.cls.name if self.kind == "new" else self.member
        return f"{self.cls.lua_type}:{member}"

    def kinds(self):
        for form in self.forms:
            for p in form:
                yield p.kind
        yield self.result


class Unit:
    """One registration unit: a register_all function and the Lua table its
    classes go into."""

    def __init__(self, name, table, namespace, classes, core=False):
        self.name = name
        self.table = table
        self.core = core
        self.classes = [Class(self, n, s, namespace) for n, s in (classes or {}).items()]
        self.by_name = {c.name: c for c in self.classes}


class Class:
    def __init__(self, unit, name, spec, namespace):
        self.unit = unit
        self.name = name
        spec = spec or {}
        self.cpp = spec.get("cpp", f"{namespace}::{name}")
        self.base = spec.get("base")
        # One header, or a list of them (a class whose rows call helpers of
        # the hand-written layer names their header too).
        include = spec.get("include") or []
        self.includes = [include] if isinstance(include, str) else list(include)
        self.pending = bool(spec.get("pending", False))
        # `doc` and `check`: as for functions, for the class as a whole.
        self.doc = spec.get("doc")
        self.check = spec.get("check")
        # `required: true`: no argument of this class may be nil (a value the
        # engine hands out, such as a touch, and never takes as optional).
        self.required = bool(spec.get("required", False))
        self.ref = spec.get("ref", True)
        # `collector: true` (classes that are not reference counted): a box
        # that owns its object (one `new` made) deletes it when collected.
        self.collector = bool(spec.get("collector", False))
        if self.collector and self.ref:
            raise DescriptionError(f"{name}: a collector is for classes with `ref: false`")
        self.functions = [Function(self, n, s) for n, s in (spec.get("functions") or {}).items()]

    @property
    def lua_type(self):
        return f"{self.unit.table}.{self.name}"

    @property
    def key_name(self):
        """The generated ClassKey of the class (its id resolved once)."""
        return f"kClass_{self.name}" if self.unit.core else f"kClass_{self.unit.name}_{self.name}"


class Generator:
    def __init__(self, description):
        self.module = description["module"]
        self.pending_kinds = set(description.get("pending_kinds") or [])
        self.units = [Unit(self.module, self.module, self.module, description.get("classes"), core=True)]
        for name, spec in (description.get("units") or {}).items():
            spec = spec or {}
            if "table" not in spec:
                raise DescriptionError(f"unit {name}: no table")
            if name == self.module:
                raise DescriptionError(f"unit {name}: the core unit's name")
            self.units.append(Unit(name, spec["table"], spec.get("namespace", self.module), spec.get("classes")))
        self.core = self.units[0]
        self.classes = [c for u in self.units for c in u.classes]
        # Engine classes used as argument or result kinds without a Lua class.
        self.foreign = description.get("foreign_types") or {}
        self.unit = self.core       # the unit being written
        self.referenced = set()     # classes of other units its code names
        self.check()

    def resolve(self, name, unit=None):
        """The class a kind or base names, seen from `unit`."""
        unit = unit or self.unit
        if name in unit.by_name:
            return unit.by_name[name]
        if name in self.core.by_name:
            return self.core.by_name[name]
        found = [u.by_name[name] for u in self.units if name in u.by_name]
        if len(found) > 1:
            raise DescriptionError(f"{name}: named by units {', '.join(c.unit.name for c in found)}; ambiguous")
        return found[0] if found else None

    def check(self):
        for c in self.classes:
            base = self.resolve(c.base, c.unit) if c.base else None
            if c.base and base is None:
                raise DescriptionError(f"{c.name}: unknown base {c.base}")
            if base and base.pending and not c.pending:
                raise DescriptionError(f"{c.name}: base {c.base} is pending")
            c.base_class = base
            for f in c.functions:
                for kind in f.kinds():
                    name = contained_name(kind)
                    if (name not in ARG_KINDS and name not in RESULT_KINDS and self.resolve(name, c.unit) is None
                            and name not in self.foreign):
                        raise DescriptionError(f"{c.name}.{f.lua_name}: unknown kind '{kind}'")
                if f.until_built and self.kind_available(f.result, c.unit):
                    raise DescriptionError(f"{c.name}.{f.lua_name}: {f.result} is built; drop until_built")

    def object_kind(self, kind):
        """(class or None, C++ class, Lua type, container) for object kinds,
        else None; the container is False, "list" or "map"."""
        name = contained_name(kind)
        vector = False if name == kind else ("map" if kind[1:].strip().startswith("string:") else "list")
        cls = self.resolve(name)
        if cls:
            if cls.unit is not self.unit:
                self.referenced.add(cls)
            return cls, cls.cpp, cls.lua_type, vector
        if name in self.foreign:
            return None, self.foreign[name]["cpp"], f"{self.module}.{name}", vector
        return None

    def kind_available(self, kind, unit=None):
        name = contained_name(kind)
        if name in self.pending_kinds:
            return False
        cls = self.resolve(name, unit)
        if cls:
            return not cls.pending
        if name in self.foreign:
            return not self.foreign[name].get("pending", False)
        return True

    def function_available(self, f):
        kinds = list(f.kinds())
        if f.until_built:
            kinds = kinds[:-1]  # the result is nil until its class is built
        return not f.pending and all(self.kind_available(k, f.cls.unit) for k in kinds)

    def ordered_classes(self, unit):
        """The unit's active classes, each after its base (a base of another
        unit is registered by that unit, which must run first)."""
        done, order = set(), []

        def visit(c):
            if c.name in done:
                return
            if c.base_class and c.base_class.unit is unit:
                visit(c.base_class)
            done.add(c.name)
            order.append(c)

        for c in unit.classes:
            if not c.pending:
                visit(c)
        return order

    # ---- code ----

    def convert(self, param, index, var, fn):
        kind = param.kind
        if param.unconverted:
            if kind not in ARG_KINDS or ARG_KINDS[kind][1] is None:
                raise DescriptionError(f"unconverted {kind}: only value kinds")
            return (ARG_KINDS[kind][0], "false")
        obj = self.object_kind(kind)
        if obj:
            cls, cpp, lua_type, vector = obj
            if vector == "map":
                raise DescriptionError(f"{kind}: a map is a result only")
            if vector:
                return (f"ge::Vector<{cpp}*>", f"luaval_to_gevector<{cpp}>(L, {index}, &{var}, {fn})")
            key = cls.key_name if cls else f'"{lua_type}"'
            conv = f'luaval_to_object<{cpp}>(L, {index}, {key}, &{var}, {fn})'
            if param.required or (cls and cls.required):
                conv = f"({conv} && {var} != nullptr)"
            return (f"{cpp}*", conv)
        if kind == "function":
            return ("int", f'(toluafix_isfunction(L, {index}, "LUA_FUNCTION", 0, &tolua_err) && '
                           f'(({var} = toluafix_ref_function(L, {index}, 0)) != 0))')
        if kind == "any":
            return (None, None)
        ctype, conv = ARG_KINDS[kind]
        return (ctype, conv.format(L="L", i=index, v=var, fn=fn))

    def push_result(self, f):
        kind = f.result
        obj = self.object_kind(kind)
        if obj:
            _, cpp, lua_type, vector = obj
            if vector == "map":
                return "gemap_string_key_to_luaval(L, ret);"
            if vector:
                return "gevector_to_luaval(L, ret);"
            return f'object_to_luaval<{cpp}>(L, "{lua_type}", const_cast<{cpp}*>(static_cast<const {cpp}*>(ret)));'
        return RESULT_KINDS[kind]

    def call_expr(self, f, form_index, nargs):
        args = [f"arg{i}" for i in range(nargs)]
        template = f.calls[form_index] if f.calls else None
        if template is None or re.fullmatch(r"[A-Za-z_]\w*", template):
            member = template or f.member
            if f.kind == "static":
                return f"{f.cls.cpp}::{member}({', '.join(args)})"
            if f.kind == "new":
                return f"new {f.cls.cpp}({', '.join(args)})"
            return f"self->{member}({', '.join(args)})"
        expr = template.replace("$self", "self")
        for i in reversed(range(nargs)):
            expr = expr.replace(f"${i + 1}", f"arg{i}")
        return expr

    def emit_call(self, f, form_index, nargs, indent):
        pad = " " * indent
        expr = self.call_expr(f, form_index, nargs)
        if f.kind == "new" and not f.cls.ref:
            # Owned by its box: the class's collector deletes it.
            return [f"{pad}auto* ret = {expr};",
                    f'{pad}ge::lua::pushOwnedBox(L, static_cast<void*>(ret), "{f.cls.lua_type}");',
                    f"{pad}return 1;"]
        if f.kind == "new":
            return [f"{pad}auto* ret = {expr};",
                    f"{pad}if (ret) ret->autorelease();",
                    f'{pad}object_to_luaval<{f.cls.cpp}>(L, "{f.cls.lua_type}", ret);',
                    f"{pad}return 1;"]
        if f.until_built:
            return [f"{pad}lua_pushnil(L);", f"{pad}return 1;"]
        push = self.push_result(f)
        if push is None:
            return [f"{pad}{expr};", f"{pad}return 0;"]
        return [f"{pad}auto&& ret = {expr};", f"{pad}{push}", f"{pad}return 1;"]

    def declare_args(self, form, fn, indent, given=None):
        """Declarations and the conversion conditions of a form's arguments."""
        pad = " " * indent
        decls, convs = [], []
        for i, p in enumerate(form):
            ctype, conv = self.convert(p, i + 2, f"arg{i}", fn)
            if ctype is None:
                continue
            init = f" = {p.default}" if p.default is not None else "{}"
            decls.append(f"{pad}{ctype} arg{i}{init};")
            if given is not None and p.default is not None:
                conv = f"(argc < {i + 1} || {conv})"
            convs.append(conv)
        return decls, convs

    def checked_conversions(self, form, convs, indent, on_fit, var="bad"):
        """The conversions of a form in turn, the first that fails naming its
        argument in `var` (its number from 1). Lua functions are referenced
        last, only when every other argument converted, so a refused call
        leaves no reference behind."""
        pad = " " * indent
        indexed = [(i, c) for i, c in enumerate(convs)]
        ordered = [x for x in indexed if "toluafix_ref_function" not in x[1]] + \
                  [x for x in indexed if "toluafix_ref_function" in x[1]]
        lines = []
        for n, (i, conv) in enumerate(ordered):
            keyword = "if" if n == 0 else "} else if"
            lines.append(f"{pad}{keyword} (!({conv})) {{")
            lines.append(f"{pad}    {var} = {self.arg_number(form, i)};")
        fit = on_fit(indent + 4)
        if fit:
            lines.append(f"{pad}}} else {{")
            lines += fit
        lines.append(f"{pad}}}")
        return lines

    @staticmethod
    def arg_number(form, conv_index):
        """The argument number (from 1) of the conv_index-th converted parameter."""
        converted = [i for i, p in enumerate(form) if p.kind != "any"]
        return converted[conv_index] + 1

    @staticmethod
    def kind_text(p):
        # A parameter no script value converts to says so, rather than
        # naming a kind the script's value seems to be.
        return f"{p.kind} from C++ only" if p.unconverted else p.kind

    def forms_text(self, f):
        """The forms a binding takes, each once: "(Vec2) | (number, number)"."""
        texts = []
        for form in f.forms:
            text = "(" + ", ".join(self.kind_text(p) for p in form) + ")"
            if text not in texts:
                texts.append(text)
        return " | ".join(texts)

    def binding(self, f):
        fn = f'"{f.message_name}"'
        lines = [f"static int {f.binding_name}(lua_State* L) {{"]
        lines.append("    int argc = lua_gettop(L) - 1;")
        if f.kind == "instance":
            lines.append(f'    auto* self = ge::lua::checkSelfLeavingMetatable<{f.cls.cpp}>(L, {f.cls.key_name}, "{f.binding_name}");')
        if any(p.kind == "function" for form in f.forms for p in form):
            lines.append("    tolua_Error tolua_err;")
        overloaded = len(f.forms) > 1
        if f.kind == "static" and f.count_text != "instance":
            fmt = FMT_STATIC_OVERLOADED if overloaded else FMT_STATIC
        else:
            fmt = FMT_INSTANCE
        forms_text = self.forms_text(f)
        if overloaded:
            # The number of the argument that fits no form of the count given.
            lines.append("    int bad = 0;")
            for index, form in enumerate(f.forms):
                lines.append(f"    if (argc == {len(form)}) {{")
                decls, convs = self.declare_args(form, fn, 8)
                lines += decls
                if convs:
                    lines.append("        int formBad = 0;")
                    lines += self.checked_conversions(
                        form, convs, 8, lambda ind, index=index, form=form: self.emit_call(f, index, len(form), ind),
                        var="formBad")
                    lines.append("        if (bad == 0) bad = formBad;")
                else:
                    lines += self.emit_call(f, index, len(form), 8)
                lines.append("    }")
            lines.append(f'    if (bad != 0) return ge::lua::wrongArgument(L, "{f.message_name}", bad, "{forms_text}");')
        else:
            form = f.forms[0]
            shortest = sum(1 for p in form if p.default is None)
            cond = f"argc == {len(form)}" if shortest == len(form) else f"argc >= {shortest} && argc <= {len(form)}"
            lines.append(f"    if ({cond}) {{")
            decls, convs = self.declare_args(form, fn, 8, given=True)
            lines += decls
            if convs:
                lines.append("        int bad = 0;")
                lines += self.checked_conversions(form, convs, 8, lambda ind: [])
                lines.append(f'        if (bad != 0) return ge::lua::invalidArguments(L, "{f.binding_name}", bad, "{forms_text}");')
            lines += self.emit_call(f, 0, len(form), 8)
            lines.append("    }")
        lines.append(f'    return ge::lua::raise(L, {fmt}, "{f.message_name}", argc, {f.expect});')
        lines.append("}")
        return "\n".join(lines)

    def pending_checks(self, classes):
        """One compile-time check per pending member of a built class: the
        build fails once the engine class has a member of that name (any
        overload, static or not, inherited too), so the flag cannot outlive
        the member's arrival and leave it unreachable from scripts.

        The probe derives from the engine class and from a struct holding a
        member of the same name: naming that member through the probe is
        ambiguous exactly when the engine class has one too."""
        lines = []
        for c in classes:
            for f in c.functions:
                if not f.pending:
                    continue
                names = [f.member]
                for call in f.calls or []:
                    if re.fullmatch(r"[A-Za-z_]\w*", call) and call not in names:
                        names.append(call)
                for name in names:
                    tag = f"{c.name}_{name}"
                    lines += [
                        f"struct PendingName_{tag} {{ int {name}; }};",
                        f"template <class T> struct PendingProbe_{tag} : T, PendingName_{tag} {{}};",
                        f"template <class T> concept Lacks_{tag} = requires {{ &PendingProbe_{tag}<T>::{name}; }};",
                        f'static_assert(Lacks_{tag}<{c.cpp}>, "{c.lua_type}.{f.lua_name} is marked pending '
                        f'but {c.cpp} has {name}: drop the flag so that scripts can call it");',
                    ]
        if not lines:
            return []
        return ["// Pending members: each check fails the build once the engine has the member.",
                "namespace pending_checks {"] + lines + ["}  // namespace pending_checks", ""]

    def manifest_entry(self, f):
        """A BoundFunctionRow: what a wrong-count call of the binding raises."""
        lua_name = "new" if f.kind == "new" else f.lua_name
        kinds = {"instance": "Instance", "static": "Static", "new": "Constructor"}
        if f.count_text == "instance":
            kinds["static"] = "StaticWithInstanceText"
        wrong = max(len(form) for form in f.forms) + 1
        # Too few: below the shortest form (counting defaults), none when that is 0.
        few = min(sum(1 for p in form if p.default is None) for form in f.forms) - 1
        return (f'{{"{lua_name}", "{f.binding_name}", {f.binding_name}, ge::lua::BoundFunction::{kinds[f.kind]}, '
                f'{"true" if len(f.forms) > 1 else "false"}, "{f.message_name}", {f.expect}, {wrong}, {few}}}')

    def generate(self, unit):
        """Header and source of one unit."""
        self.unit, self.referenced = unit, set()
        m = unit.name
        classes = self.ordered_classes(unit)
        body, manifest, tables = [], [], []
        for c in classes:
            funcs = [f for f in c.functions if self.function_available(f)]
            for f in funcs:
                body.append(self.binding(f))
                body.append("")
            base = c.base_class.lua_type if c.base_class else ""
            if c.base_class and c.base_class.unit is not unit:
                self.referenced.add(c.base_class)
            collect = "nullptr"
            if c.collector:
                collect = f"lua_{m}_{c.name}_collect"
                body += [f"static int {collect}(lua_State* L) {{",
                         f"    delete static_cast<{c.cpp}*>(tolua_tousertype(L, 1, nullptr));",
                         "    return 0;", "}", ""]
            body.append(f"int lua_register_{m}_{c.name}(lua_State* L) {{")
            body.append(f'    tolua_usertype(L, "{c.lua_type}");')
            body.append(f'    tolua_cclass(L, "{c.name}", "{c.lua_type}", "{base}", {collect});')
            body.append(f'    tolua_beginmodule(L, "{c.name}");')
            for f in funcs:
                lua_name = "new" if f.kind == "new" else f.lua_name
                body.append(f'    tolua_function(L, "{lua_name}", {f.binding_name});')
            body.append("    tolua_endmodule(L);")
            body.append(f'    ge::lua::registerLuaTypeName(typeid({c.cpp}).name(), "{c.name}", "{c.lua_type}");')
            body.append("    return 1;")
            body.append("}")
            body.append("")
            # Constant rows (data, not code): see BindingManifest.h.
            rows = f"manifest_calls_{c.name}"
            if funcs:
                tables.append(f"const ge::lua::BoundFunctionRow {rows}[] = {{")
                tables += [f"    {self.manifest_entry(f)}," for f in funcs]
                tables.append("};")
            calls = f"{rows}, std::size({rows})" if funcs else "nullptr, 0"
            manifest.append(f'    {{"{c.lua_type}", "{base}", &typeid({c.cpp}), {len(c.functions)}, {calls}}},')
        # Classes of other units that this unit's code names: their keys and headers.
        others = sorted(self.referenced, key=lambda c: (c.unit.name, c.name))
        includes = sorted({inc for c in classes + others for inc in c.includes} |
                          {f["include"] for f in self.foreign.values() if f.get("include")})
        cpp = [f"// Generated by tools/bindings/generate.py from the description of unit \"{m}\". Do not edit.",
               f'#include "scripting/lua-bindings/generated/lua_{m}_auto.h"', "",
               "#include <iterator>", "#include <typeinfo>", ""]
        cpp += [f'#include "{inc}"' for inc in includes]
        cpp += ['#include "scripting/lua-bindings/manual/LuaBindingSupport.h"', "",
                "#pragma GCC diagnostic ignored \"-Wunused-variable\"", ""]
        cpp += self.pending_checks(classes)
        cpp.append("namespace {")
        cpp += [f'const ge::lua::ClassKey {c.key_name}{{"{c.lua_type}"}};' for c in classes + others]
        cpp += ["}  // namespace", ""]
        cpp += body
        cpp.append(f"int register_all_{m}(lua_State* L) {{")
        cpp.append("    tolua_open(L);")
        cpp.append("    tolua_module(L, nullptr, 0);")
        cpp.append("    tolua_beginmodule(L, nullptr);  // the globals table")
        cpp.append(f'    tolua_module(L, "{unit.table}", 0);')
        cpp.append(f'    tolua_beginmodule(L, "{unit.table}");')
        for c in classes:
            cpp.append(f"    lua_register_{m}_{c.name}(L);")
        cpp.append("    tolua_endmodule(L);")
        cpp.append("    tolua_endmodule(L);")
        cpp.append("    return 1;")
        cpp.append("}")
        cpp.append("")
        described_functions = sum(len(c.functions) for c in unit.classes)
        cpp.append("namespace {")
        cpp += tables
        if manifest:
            cpp.append("const ge::lua::BoundClassRow manifest_classes[] = {")
            cpp += manifest
            cpp.append("};")
        cpp.append("}  // namespace")
        cpp.append("")
        classes_arg = "manifest_classes, std::size(manifest_classes)" if manifest else "nullptr, 0"
        cpp.append(f"const ge::lua::BindingManifest& {m}_binding_manifest() {{")
        cpp.append("    static const ge::lua::BindingManifest manifest =")
        cpp.append(f'        ge::lua::buildManifest("{m}", {len(unit.classes)}, {described_functions}, {classes_arg});')
        cpp.append("    return manifest;")
        cpp.append("}")
        cpp.append("")

        h = ["// Generated by tools/bindings/generate.py. Do not edit.", "#pragma once",
             '#include "scripting/lua-bindings/manual/BindingManifest.h"', "",
             "struct lua_State;", "",
             f"// Registers unit \"{m}\" (its classes, into the Lua table \"{unit.table}\"); returns 1.",
             f"int register_all_{m}(lua_State* L);",
             f"// What register_all_{m} registers, and how much the description holds.",
             f"const ge::lua::BindingManifest& {m}_binding_manifest();", ""]
        return "\n".join(h), "\n".join(cpp)

    def generate_index(self):
        """Header and source listing every unit's manifest, core unit first."""
        h = ["// Generated by tools/bindings/generate.py. Do not edit.", "#pragma once",
             '#include <vector>', "",
             '#include "scripting/lua-bindings/manual/BindingManifest.h"', "",
             "// The manifest of every generated unit, the core unit first.",
             "const std::vector<const ge::lua::BindingManifest*>& all_binding_manifests();", ""]
        cpp = ["// Generated by tools/bindings/generate.py. Do not edit.",
               '#include "scripting/lua-bindings/generated/lua_binding_units.h"', ""]
        cpp += [f'#include "scripting/lua-bindings/generated/lua_{u.name}_auto.h"' for u in self.units]
        cpp += ["", "const std::vector<const ge::lua::BindingManifest*>& all_binding_manifests() {",
                "    static const std::vector<const ge::lua::BindingManifest*> manifests{"]
        cpp += [f"        &{u.name}_binding_manifest()," for u in self.units]
        cpp += ["    };", "    return manifests;", "}", ""]
        return "\n".join(h), "\n".join(cpp)

    def outputs(self):
        names = []
        for u in self.units:
            names += [f"lua_{u.name}_auto.h", f"lua_{u.name}_auto.cpp"]
        return names + ["lua_binding_units.h", "lua_binding_units.cpp"]


class UniqueKeyLoader(yaml.SafeLoader):
    """A YAML loader that refuses a key given twice in one mapping (plain
    YAML keeps the last one silently, which would drop a class's rows)."""


def _construct_unique_mapping(loader, node, deep=False):
    seen = set()
    for key_node, _ in node.value:
        key = loader.construct_object(key_node, deep=deep)
        if key in seen:
            raise DescriptionError(f"'{key}' is described twice (line {key_node.start_mark.line + 1})")
        seen.add(key)
    return loader.construct_mapping(node, deep)


UniqueKeyLoader.add_constructor(yaml.resolver.BaseResolver.DEFAULT_MAPPING_TAG, _construct_unique_mapping)


def write_if_changed(path, text):
    old = None
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            old = f.read()
    if old != text:
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)


def main(argv):
    list_outputs = len(argv) == 3 and argv[1] == "--outputs"
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    description_path = argv[2] if list_outputs else argv[1]
    try:
        with open(description_path, encoding="utf-8") as f:
            description = yaml.load(f, Loader=UniqueKeyLoader)
        gen = Generator(description)
        if list_outputs:
            print("\n".join(gen.outputs()))
            return 0
        files = {}
        for unit in gen.units:
            header, source = gen.generate(unit)
            files[f"lua_{unit.name}_auto.h"] = header
            files[f"lua_{unit.name}_auto.cpp"] = source
        files["lua_binding_units.h"], files["lua_binding_units.cpp"] = gen.generate_index()
    except DescriptionError as e:
        print(f"{description_path}: {e}", file=sys.stderr)
        return 1
    out = os.path.join(argv[2], "scripting", "lua-bindings", "generated")
    os.makedirs(out, exist_ok=True)
    for name, text in files.items():
        write_if_changed(os.path.join(out, name), text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
