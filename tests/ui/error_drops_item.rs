// After an error the item is gone: only the library's message and the compiler's complaint
// about the missing name remain.

#[toolgate::since]
pub fn gone() {}

fn main() {
    gone();
}
