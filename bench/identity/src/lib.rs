//! The baseline of the expansion benchmark: an attribute that hands the item
//! back as it came, the least any attribute macro can cost.
extern crate proc_macro;
use proc_macro::TokenStream;

#[proc_macro_attribute]
pub fn identity(_args: TokenStream, item: TokenStream) -> TokenStream {
    item
}
