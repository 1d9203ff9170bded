/*
 * Describes the test components to the content system: which JSON names, fields and operations a
 * scene may use on them. Each StaticType builds its description on the first call and returns that
 * same object from then on. RegisterProbeTypes hands the four descriptions to TypeRegistry.
 */
#include "ProbeComponents.hpp"

namespace cs::test {

// As the one operation here, Ping is what error messages list for a probe target.
const ComponentType& ProbeTarget::StaticType() {
    static const ComponentType type =
        DescribeComponent<ProbeTarget>("ProbeTarget", {Field<&ProbeTarget::pings>("pings")},
                                       {Operation<&ProbeTarget::Ping>("Ping")});
    return type;
}

// Hire takes a whole number, so tests can leave its argument out or give a wrong one.
const ComponentType& ProbeHirer::StaticType() {
    static const ComponentType type =
        DescribeComponent<ProbeHirer>("ProbeHirer", {}, {Operation<&ProbeHirer::Hire>("Hire")});
    return type;
}

// Adds no fields or operations; the last argument links it to ProbeTarget's description.
const ComponentType& LoudTarget::StaticType() {
    static const ComponentType type =
        DescribeComponent<LoudTarget>("LoudTarget", {}, {}, &ProbeTarget::StaticType());
    return type;
}

// Many kinds of value appear singly and as a list, such as count and counts, so tests can reach
// item paths like counts/1.
const ComponentType& ProbeHolder::StaticType() {
    static const ComponentType type = DescribeComponent<ProbeHolder>(
        "ProbeHolder",
        {Field<&ProbeHolder::flag>("flag"),         Field<&ProbeHolder::count>("count"),
         Field<&ProbeHolder::speed>("speed"),       Field<&ProbeHolder::title>("title"),
         Field<&ProbeHolder::size>("size"),         Field<&ProbeHolder::offset>("offset"),
         Field<&ProbeHolder::tint>("tint"),         Field<&ProbeHolder::icon>("icon"),
         Field<&ProbeHolder::target>("target"),     Field<&ProbeHolder::label>("label"),
         Field<&ProbeHolder::probe>("probe"),       Field<&ProbeHolder::spawn>("spawn"),
         Field<&ProbeHolder::sickness>("sickness"), Field<&ProbeHolder::counts>("counts"),
         Field<&ProbeHolder::speeds>("speeds"),     Field<&ProbeHolder::lines>("lines"),
         Field<&ProbeHolder::sizes>("sizes"),       Field<&ProbeHolder::points>("points"),
         Field<&ProbeHolder::tints>("tints"),       Field<&ProbeHolder::icons>("icons"),
         Field<&ProbeHolder::objects>("objects"),   Field<&ProbeHolder::probes>("probes"),
         Field<&ProbeHolder::spawns>("spawns"),     Field<&ProbeHolder::sicknesses>("sicknesses"),
         Field<&ProbeHolder::bob>("bob"),           Field<&ProbeHolder::fade>("fade"),
         Field<&ProbeHolder::mood>("mood"),         Field<&ProbeHolder::bobs>("bobs"),
         Field<&ProbeHolder::moods>("moods")});
    return type;
}

// The descriptions are function-local statics, so references to them stay valid until the program
// exits.
void RegisterProbeTypes() {
    TypeRegistry::Register(ProbeTarget::StaticType());
    TypeRegistry::Register(ProbeHirer::StaticType());
    TypeRegistry::Register(LoudTarget::StaticType());
    TypeRegistry::Register(ProbeHolder::StaticType());
}

}  // namespace cs::test
