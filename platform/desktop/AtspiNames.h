// The names of the AT-SPI protocol on the accessibility bus: the registry, object paths and interfaces.
#pragma once

namespace platform::desktop::atspi {

constexpr char kRegistry[] = "org.a11y.atspi.Registry";
// An application's root object, and the registry's.
constexpr char kRootPath[] = "/org/a11y/atspi/accessible/root";
// The path of "no object" in lists of children.
constexpr char kNullPath[] = "/org/a11y/atspi/null";
constexpr char kAccessible[] = "org.a11y.atspi.Accessible";
constexpr char kText[] = "org.a11y.atspi.Text";
constexpr char kEditableText[] = "org.a11y.atspi.EditableText";
constexpr char kValue[] = "org.a11y.atspi.Value";
constexpr char kAction[] = "org.a11y.atspi.Action";
constexpr char kComponent[] = "org.a11y.atspi.Component";

}  // namespace platform::desktop::atspi
