// After an error the item is not emitted: were it emitted, the `compile_error!` inside it would
// be reported too.

#[toolgate::since]
pub fn after_selector_error() {
    compile_error!("the item was emitted after a selector error");
}

#[toolgate::attr(all())]
pub fn after_attr_error() {
    compile_error!("the item was emitted after an attr error");
}

#[toolgate::attr(all(), const)]
pub struct AfterConstError([u8; {
    compile_error!("the item was emitted after a const error");
    1
}]);

fn main() {}
