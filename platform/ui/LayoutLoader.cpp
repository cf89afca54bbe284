/*
 * Turns a JSON layout description into a tree of views wired to a controller's outlets and
 * actions. Loading reads the text, parses it and hands the document to a builder that lives for
 * one call. The builder reads the segues first, then builds the views recursively, setting
 * properties and attaching actions as it goes, while outlets are only recorded. The controller's
 * slots are filled in a last step, after the checks, so a rejected layout leaves them as they
 * were.
 */
#include "platform/ui/LayoutLoader.h"

#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/ui/Control.h"
#include "platform/ui/LayoutBindings.h"
#include "platform/ui/ViewClasses.h"
#include "platform/ui/View.h"

namespace nimbrel::ui {

using nlohmann::json;

namespace {

// One load: walks the description, builds the views, and collects the bindings to make once
// everything has been checked.
class LayoutBuilder {
public:
    LayoutBuilder(std::string fileName, LayoutBindings const& bindings)
        : m_fileName(std::move(fileName))
        , m_bindings(bindings)
    {
    }

    platform::Result<Layout> build(json const& document)
    {
        if (!document.is_object())
            return failure("", "a layout is a JSON object with \"root\"");
        for (auto const& [key, value] : document.items()) {
            if (key != "root" && key != "segues" && key != "about")
                return failure("/" + key, "unknown key '" + key + "'");
        }
        // Segues come before the views because an action may name a segue, and bindActions looks
        // it up in m_segueNames.
        if (document.contains("segues"))
            NIMBREL_TRY_STATUS(readSegues(document["segues"]));
        if (!document.contains("root"))
            return failure("", "no \"root\" view");
        NIMBREL_TRY(auto root, buildView(document["root"], "/root"));
        // A required outlet can be judged missing only after the whole tree has been walked, since
        // any nested view may bind it.
        for (auto const& [name, outlet] : m_bindings.outlets()) {
            if (outlet.required && !m_boundOutlets.count(name))
                return failure("",
                    "missing outlet '" + name + "' (the controller expects a " + std::string(outlet.typeName) + ")");
        }
        // No check follows this point, so the controller's slots change only for a layout that
        // passed them all.
        for (auto const& [outlet, view] : m_outletViews)
            outlet->assign(view);
        return Layout { std::move(root), std::move(m_segues) };
    }

private:
    // Builds "file: place: message"; an empty place drops the middle part, as in: main.json: no
    // "root" view. The type parameter lets one helper serve the different result types of the
    // builder.
    template <typename T = Layout>
    platform::Result<T> failure(std::string const& place, std::string const& message) const
    {
        return platform::Result<T>::failure(m_fileName + (place.empty() ? "" : ": " + place) + ": " + message);
    }

    platform::Status readSegues(json const& segues)
    {
        if (!segues.is_array())
            return failure<platform::Done>("/segues", "expected an array of segues");
        for (std::size_t i = 0; i < segues.size(); ++i) {
            auto const place = "/segues/" + std::to_string(i);
            auto const& item = segues[i];
            if (!item.is_object())
                return failure<platform::Done>(place, "expected {\"identifier\": ..., \"destination\": ...}");
            SegueDescription segue;
            for (auto const& [key, value] : item.items()) {
                // Key and type are tested together, so a known key with a wrong value falls
                // through to the later test: "animated": "yes" reports a wrong type, not an
                // unknown key.
                if (key == "identifier" && value.is_string()) {
                    segue.identifier = value.get<std::string>();
                } else if (key == "destination" && value.is_string()) {
                    segue.destination = value.get<std::string>();
                } else if (key == "style" && value.is_string()) {
                    auto style = presentationStyleNamed(value.get<std::string>());
                    if (!style)
                        return failure<platform::Done>(place,
                            "unknown presentation style '" + value.get<std::string>() + "' (fullScreen or pageSheet)");
                    segue.style = *style;
                } else if (key == "animated" && value.is_boolean()) {
                    segue.animated = value.get<bool>();
                } else if (key == "identifier" || key == "destination" || key == "style" || key == "animated") {
                    return failure<platform::Done>(place, "'" + key + "' has the wrong type");
                } else {
                    return failure<platform::Done>(place, "unknown key '" + key + "'");
                }
            }
            if (segue.identifier.empty() || segue.destination.empty())
                return failure<platform::Done>(place, "a segue needs an identifier and a destination");
            // insert gives false in second for an identifier already present, so an identifier
            // names one segue only.
            if (!m_segueNames.insert(segue.identifier).second)
                return failure<platform::Done>(place, "segue '" + segue.identifier + "' appears twice");
            // Without an isKnownController callback every segue is refused, because no destination
            // can be confirmed.
            if (!m_bindings.isKnownController || !m_bindings.isKnownController(segue.destination))
                return failure<platform::Done>(
                    place, "segue '" + segue.identifier + "': unknown destination '" + segue.destination + "'");
            m_segues.push_back(std::move(segue));
        }
        return platform::Done {};
    }

    platform::Result<std::shared_ptr<View>> buildView(json const& node, std::string const& place)
    {
        if (!node.is_object())
            return failure<std::shared_ptr<View>>(place, "expected a view object");
        auto const className
            = node.contains("class") && node["class"].is_string() ? node["class"].get<std::string>() : "";
        if (className.empty())
            return failure<std::shared_ptr<View>>(place, "a view needs a \"class\"");
        auto view = makeViewOfClass(className);
        if (!view)
            return failure<std::shared_ptr<View>>(place, "unknown class '" + className + "'");

        // Once the view has an outlet, its name joins the place in messages, for example
        // "/root/subviews/2 (playButton)". Subviews still get the plain place, so their paths stay
        // free of it.
        std::string label = place;
        if (node.contains("outlet")) {
            // This must run before the label is made, because bindOutlet gives the view the name
            // that the label shows. A "name" key is applied later and replaces that name.
            NIMBREL_TRY_STATUS(bindOutlet(view, node["outlet"], place));
            label = place + " (" + view->name() + ")";
        }
        for (auto const& [key, value] : node.items()) {
            // "class" and "outlet" were used above, "actions" and "subviews" are handled below,
            // and "comment" is free text that is skipped.
            if (key == "class" || key == "outlet" || key == "actions" || key == "subviews" || key == "comment")
                continue;
            if (key == "name") {
                if (!value.is_string())
                    return failure<std::shared_ptr<View>>(place, "name must be a string");
                view->setName(value.get<std::string>());
                continue;
            }
            // The result has three outcomes: a failure means the value was bad, false means the
            // view has no such property, and true means it was applied.
            auto applied = view->decodeProperty(key, value);
            if (!applied)
                return failure<std::shared_ptr<View>>(label, "'" + key + "': " + applied.error());
            if (!*applied)
                return failure<std::shared_ptr<View>>(label, "unknown property '" + key + "' for " + className);
        }
        if (node.contains("actions"))
            NIMBREL_TRY_STATUS(bindActions(*view, node["actions"], label));
        if (node.contains("subviews")) {
            auto const& subviews = node["subviews"];
            if (!subviews.is_array())
                return failure<std::shared_ptr<View>>(place, "subviews must be an array");
            // A child is built completely, with its own subviews, before it is added, and children
            // are added in array order.
            for (std::size_t i = 0; i < subviews.size(); ++i) {
                NIMBREL_TRY(auto subview, buildView(subviews[i], place + "/subviews/" + std::to_string(i)));
                view->addSubview(subview);
            }
        }
        return view;
    }

    // Checks that the controller offers the outlet, that no earlier view took it and that the view
    // has the right class, then queues the pair. Assignment waits for build, so an error elsewhere
    // in the tree cannot leave the controller half bound.
    platform::Status bindOutlet(std::shared_ptr<View> const& view, json const& value, std::string const& place)
    {
        if (!value.is_string())
            return failure<platform::Done>(place, "outlet must be a string");
        auto const name = value.get<std::string>();
        auto const* outlet = m_bindings.findOutlet(name);
        if (!outlet)
            return failure<platform::Done>(place, "unknown outlet '" + name + "'");
        if (!m_boundOutlets.insert(name).second)
            return failure<platform::Done>(place, "outlet '" + name + "' appears twice");
        if (!outlet->accepts(view))
            return failure<platform::Done>(place,
                "outlet '" + name + "' is a " + std::string(view->className())
                    + " in the layout, the controller expects a " + std::string(outlet->typeName));
        view->setName(name);
        m_outletViews.emplace_back(outlet, view);
        return platform::Done {};
    }

    // Resolves each entry to one callable and attaches it as a tap recogniser or a control event.
    // Unlike outlets, handlers are attached at once; a failed load simply returns no tree that
    // would carry them.
    platform::Status bindActions(View& view, json const& actions, std::string const& place)
    {
        if (!actions.is_array())
            return failure<platform::Done>(place, "actions must be an array");
        for (std::size_t i = 0; i < actions.size(); ++i) {
            auto const here = place + "/actions/" + std::to_string(i);
            auto const& item = actions[i];
            if (!item.is_object() || !item.contains("event") || !item["event"].is_string())
                return failure<platform::Done>(
                    here, "expected {\"event\": ..., \"action\": ...} or {\"event\": ..., \"segue\": ...}");
            for (auto const& [key, value] : item.items()) {
                if (key != "event" && key != "action" && key != "segue")
                    return failure<platform::Done>(here, "unknown key '" + key + "'");
            }
            bool const hasAction = item.contains("action") && item["action"].is_string();
            bool const hasSegue = item.contains("segue") && item["segue"].is_string();
            // Equal flags mean that both or neither were given as strings; both cases are refused,
            // so one source remains below.
            if (hasAction == hasSegue)
                return failure<platform::Done>(here, "give either an \"action\" or a \"segue\" (a string)");

            View::Action run;
            if (hasAction) {
                auto const name = item["action"].get<std::string>();
                auto const* action = m_bindings.findAction(name);
                if (!action)
                    return failure<platform::Done>(here, "unknown action '" + name + "'");
                if (!action->accepts(view))
                    return failure<platform::Done>(here,
                        "action '" + name + "' takes a " + std::string(action->senderTypeName) + " sender, not a "
                            + std::string(view.className()));
                run = action->run;
            } else {
                auto const identifier = item["segue"].get<std::string>();
                if (!m_segueNames.count(identifier))
                    return failure<platform::Done>(here, "unknown segue '" + identifier + "'");
                // Copied so that the handler depends on neither the builder, which is gone when
                // the event fires, nor the bindings. A performSegue set on the bindings after
                // loading therefore has no effect on this handler.
                auto perform = m_bindings.performSegue;
                run = [perform, identifier](View& sender) {
                    if (perform)
                        perform(identifier, sender);
                };
            }

            auto const eventName = item["event"].get<std::string>();
            // A tap works on any view, so it is settled before the cast to Control, which the
            // other events need.
            if (eventName == "tap") {
                view.addTapRecognizer(std::move(run));
                continue;
            }
            auto* control = dynamic_cast<Control*>(&view);
            auto const event = controlEventNamed(eventName);
            bool supported = false;
            // A view that is no Control, or an event name that is not known, leaves supported
            // false. Past the check below, control and event can therefore be used without another
            // test.
            if (control && event) {
                for (auto candidate : control->supportedEvents())
                    supported = supported || candidate == *event;
            }
            if (!supported)
                return failure<platform::Done>(
                    here, "a " + std::string(view.className()) + " does not send '" + eventName + "'");
            control->addAction(*event, std::move(run));
        }
        return platform::Done {};
    }

    std::string m_fileName;
    LayoutBindings const& m_bindings;
    std::vector<SegueDescription> m_segues;
    std::set<std::string> m_segueNames;
    std::set<std::string> m_boundOutlets;
    // The outlet pointers lead into the bindings' map, so the bindings must stay alive and keep
    // their outlets until build has assigned these views.
    std::vector<std::pair<LayoutBindings::Outlet const*, std::shared_ptr<View>>> m_outletViews;
};

}

platform::Result<Layout> LayoutLoader::load(std::filesystem::path const& file, LayoutBindings const& bindings)
{
    std::ifstream stream(file, std::ios::binary);
    if (!stream)
        return platform::Result<Layout>::failure(file.string() + ": cannot read the layout");
    std::ostringstream text;
    text << stream.rdbuf();
    return parse(text.str(), file.filename().string(), bindings);
}

platform::Result<Layout> LayoutLoader::parse(
    std::string_view text, std::string const& fileName, LayoutBindings const& bindings)
{
    // With exceptions switched off, malformed text yields a discarded value, which becomes an
    // ordinary failure instead of a throw.
    auto document = json::parse(text, nullptr, false);
    if (document.is_discarded())
        return platform::Result<Layout>::failure(fileName + ": not valid JSON");
    return LayoutBuilder(fileName, bindings).build(document);
}

}
